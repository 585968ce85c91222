#pragma once

#include <QWidget>

// A clear view that takes every mouse click in its area, so the views behind
// it cannot be used while it lies over them.
class KoProgressViewBack : public QWidget
{
    Q_OBJECT

public:
    explicit KoProgressViewBack(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};
