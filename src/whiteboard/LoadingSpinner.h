#pragma once

#include <QTimer>
#include <QWidget>

// The spinning indicator shown while something loads: a dark rounded box with
// a turning ring of dots. It counts the loads under way and hides when the
// last one ends.
class LoadingSpinner : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSize = 80;

    explicit LoadingSpinner(QWidget *parent = nullptr);

    void startLoadAnimating();
    // Ends one load; extra ends are ignored.
    void stopLoadAnimate();
    int loadsUnderWay() const { return m_loads; }
    bool isSpinning() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_loads = 0;
    int m_step = 0;
    QTimer m_timer;
};
