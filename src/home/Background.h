#pragma once

#include <QWidget>

// A dark backdrop: a radial gradient from dark grey in the middle to a
// blue-black at the edges.
class Background : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};
