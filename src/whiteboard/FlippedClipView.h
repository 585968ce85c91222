#pragma once

#include <QWidget>

// The clip view of a FlippedScrollView: the area's viewport, origin top left
// like every view here.
class FlippedClipView : public QWidget
{
    Q_OBJECT

public:
    explicit FlippedClipView(QWidget *parent = nullptr);

    bool isFlipped() const { return true; }
};
