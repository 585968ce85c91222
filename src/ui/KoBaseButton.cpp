/*
 * Paints a borderless button in layers, all clipped to a rounded rectangle: the background colour,
 * then the image, then the title, then a translucent dark wash while pressed. Every setter stores
 * its value and schedules a repaint. The attributed-title setter also calls updateGeometry,
 * because that title's text and font feed sizeHint.
 */
#include "ui/KoBaseButton.h"

#include "ui/BackgroundColor.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

KoBaseButton::KoBaseButton(QWidget *parent)
    : QAbstractButton(parent)
{
    // Buttons take no keyboard focus, as on a desktop without full keyboard
    // access; windows handle Escape and the like themselves.
    setFocusPolicy(Qt::NoFocus);
}

void KoBaseButton::setSelectState(bool selected)
{
    m_selectState = selected;
}

QColor KoBaseButton::backgroundColor() const
{
    return BackgroundColor::backgroundColor(this);
}

void KoBaseButton::setBackgroundColor(const QColor &color)
{
    BackgroundColor::setBackgroundColor(this, color);
    // Painted here, with the corner radius, rather than filled square.
    setAutoFillBackground(false);
    update();
}

void KoBaseButton::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    update();
}

void KoBaseButton::setImage(const QIcon &image)
{
    m_image = image;
    update();
}

void KoBaseButton::setAlternateImage(const QIcon &image)
{
    m_alternateImage = image;
    update();
}

void KoBaseButton::setImageScaling(KoImageView::Scaling scaling)
{
    m_imageScaling = scaling;
    update();
}

void KoBaseButton::setAttributedTitle(const AttributedString &title)
{
    m_attributedTitle = title;
    updateGeometry();
    update();
}

void KoBaseButton::setHighlightsWhenPressed(bool highlights)
{
    m_highlightsWhenPressed = highlights;
    update();
}

void KoBaseButton::setShowsAlternateImageWhenPressed(bool shows)
{
    m_showsAlternateImage = shows;
    update();
}

QSize KoBaseButton::sizeHint() const
{
    // The attributed title, when set, supplies both the text and the font; otherwise the plain
    // text and the widget font are used. Example: a title 80 wide and 17 high with a 24×24 icon
    // gives 80×24, because expandedTo keeps the larger value on each axis.
    const QString title = m_attributedTitle ? m_attributedTitle->text : text();
    const QFontMetrics metrics(m_attributedTitle ? m_attributedTitle->font : font());
    QSize size(metrics.horizontalAdvance(title), metrics.height());
    if (!m_image.isNull())
        size = size.expandedTo(m_image.actualSize(QSize(64, 64)));
    return size;
}

void KoBaseButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    QPainterPath shape;
    shape.addRoundedRect(bounds, m_cornerRadius, m_cornerRadius);
    // Clipping to the rounded shape keeps the image, the title and the press wash inside the
    // corners too.
    painter.setClipPath(shape);

    const QColor background = backgroundColor();
    // An invalid colour, as when none was set, skips the fill.
    if (background.isValid())
        painter.fillPath(shape, background);

    const bool pressed = isDown();
    // The alternate image replaces the normal one only while the button is pressed, the option is
    // on and an alternate image exists. Otherwise the normal image is drawn, even if it is empty.
    const QIcon shownImage = pressed && m_showsAlternateImage && !m_alternateImage.isNull() ? m_alternateImage
                                                                                            : m_image;
    KoImageView::paintImage(&painter, shownImage, rect(), m_imageScaling,
                            isEnabled() ? QIcon::Normal : QIcon::Disabled);

    if (m_attributedTitle) {
        painter.setFont(m_attributedTitle->font);
        painter.setPen(m_attributedTitle->color);
        // The attributed alignment is used as given, but always forced onto one line.
        painter.drawText(bounds, int(m_attributedTitle->alignment) | Qt::TextSingleLine, m_attributedTitle->text);
    } else if (!text().isEmpty()) {
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        painter.drawText(bounds, Qt::AlignCenter | Qt::TextSingleLine, text());
    }

    // The dark wash is skipped when the alternate image is the press feedback, so a pressed button
    // never shows both.
    if (pressed && m_highlightsWhenPressed && !m_showsAlternateImage)
        painter.fillPath(shape, QColor(0, 0, 0, 40));
}
