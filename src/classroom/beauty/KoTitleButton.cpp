/*
 * Makes a text button from a single-line label: each setter stores its value and updates the
 * label, title and font changes re-lay the label, and a left mouse press calls the stored action
 * with this button while the target object still exists.
 */
#include "classroom/beauty/KoTitleButton.h"

#include "ui/KoLabel.h"

#include <QMouseEvent>

KoTitleButton::KoTitleButton(QWidget *parent)
    : QWidget(parent)
    , m_titleLabel(KoLabel::singleLine(this))
{
    m_titleLabel->setAlignment(Qt::AlignCenter);
    // Goes through setTextColor so the label's palette matches m_textColor from the start.
    setTextColor(Qt::black);
}

void KoTitleButton::setTitle(const QString &title)
{
    m_title = title;
    m_titleLabel->setText(title);
    layoutTitleLabel();
}

void KoTitleButton::setFont(const QFont &font)
{
    m_font = font;
    m_titleLabel->setFont(font);
    layoutTitleLabel();
}

void KoTitleButton::setTextColor(const QColor &color)
{
    m_textColor = color;
    QPalette palette = m_titleLabel->palette();
    palette.setColor(QPalette::WindowText, color);
    m_titleLabel->setPalette(palette);
}

void KoTitleButton::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    // Vertical centring is always added, so only the horizontal part of the given alignment takes
    // effect.
    m_titleLabel->setAlignment(alignment | Qt::AlignVCenter);
}

void KoTitleButton::addTarget(QObject *target, std::function<void(KoTitleButton *)> action)
{
    m_target = target;
    m_action = std::move(action);
}

void KoTitleButton::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && m_target && m_action)
        m_action(this);
}

void KoTitleButton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutTitleLabel();
}

void KoTitleButton::layoutTitleLabel()
{
    // Left and right on the button's edges, centred vertically.
    const int height = m_titleLabel->sizeHint().height();
    // Example: a 25-high button with an 18-high label places the label at y 3.
    m_titleLabel->setGeometry(0, (this->height() - height) / 2, width(), height);
}
