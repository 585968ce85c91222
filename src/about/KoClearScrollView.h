#pragma once

#include <QScrollArea>

// A scroll view that draws no background of its own, so what lies under it
// shows through; only the vertical scroller is offered.
class KoClearScrollView : public QScrollArea
{
    Q_OBJECT

public:
    explicit KoClearScrollView(QWidget *parent = nullptr);
};
