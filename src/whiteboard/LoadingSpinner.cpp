/*
 * Shows a busy indicator as a child widget that stays hidden until a load starts. A count of
 * overlapping loads decides when it shows and when it hides. While it is shown, an 80 ms timer
 * advances a step, and paintEvent turns that step into a fading trail of twelve dots.
 */
#include "whiteboard/LoadingSpinner.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr int kDots = 12;

} // namespace

LoadingSpinner::LoadingSpinner(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(kSize, kSize);
    hide();
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % kDots;
        update();
    });
}

void LoadingSpinner::startLoadAnimating()
{
    // Only the first of several overlapping loads starts the timer and shows the box. raise() puts
    // it above sibling widgets added after it.
    if (m_loads++ == 0) {
        m_timer.start();
        show();
        raise();
    }
}

void LoadingSpinner::stopLoadAnimate()
{
    if (m_loads == 0)
        return;
    if (--m_loads == 0) {
        hide();
        m_timer.stop();
    }
}

void LoadingSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 160));
    painter.drawRoundedRect(rect(), 10, 10);
    const QPointF centre = QRectF(rect()).center();
    const double radius = kSize * 0.28;
    for (int i = 0; i < kDots; ++i) {
        const double angle = 2 * M_PI * i / kDots;
        // Dots behind the current step are older and fainter. With m_step 3, dot 3 has age 0 and
        // alpha 255, and dot 4 has age 11 and alpha 255 - 2200/12 = 72.
        const int age = (m_step - i + kDots) % kDots;
        painter.setBrush(QColor(255, 255, 255, 255 - age * 200 / kDots));
        painter.drawEllipse(centre + QPointF(std::cos(angle), std::sin(angle)) * radius, 4, 4);
    }
}
