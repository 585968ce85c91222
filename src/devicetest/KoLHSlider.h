#pragma once

#include "devicetest/KoLHSliderCell.h"

#include <QWidget>

// The flat slider of the device test, with a double value (a bar can show
// 37.5). Setting the value from code reports nothing; only the student's
// dragging reports valueChanged, so a program that moves the slider never
// runs its own change handler.
class KoLHSlider : public QWidget
{
    Q_OBJECT

public:
    explicit KoLHSlider(QWidget *parent = nullptr);

    KoLHSliderCell &cell() { return m_cell; }
    const KoLHSliderCell &cell() const { return m_cell; }

    double minValue() const { return m_minValue; }
    double maxValue() const { return m_maxValue; }
    void setRange(double minimum, double maximum);
    double doubleValue() const { return m_value; }
    // The value truncated toward zero.
    int intValue() const { return int(m_value); }
    // Moves the slider, clamped to its range, without reporting a change.
    void setDoubleValue(double value);

    // A plain flag kept for the owner.
    bool isMute() const { return m_mute; }
    void setIsMute(bool mute) { m_mute = mute; }

signals:
    // The student moved the slider.
    void valueChanged(KoLHSlider *slider);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void trackTo(qreal x);

    KoLHSliderCell m_cell;
    double m_minValue = 0;
    double m_maxValue = 1;
    double m_value = 0;
    bool m_mute = false;
};
