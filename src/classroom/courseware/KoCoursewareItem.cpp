/*
 * Draws one page cell. setUpSubViews builds the page-number label and the shadowed thumbnail view
 * and starts in the normal look. setCoursewarePageInfo fills them from a page. The three state
 * methods set the background and number colour through applyLook, which also records the look.
 * resizeEvent keeps the label at the bottom left with the thumbnail beside it, and a press is
 * passed on to the delegate.
 */
#include "classroom/courseware/KoCoursewareItem.h"

#include "classroom/courseware/KoCoursewareItemDelegate.h"
#include "ui/BackgroundColor.h"
#include "ui/BundleImage.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/KoImageView.h"
#include "ui/KoLabel.h"
#include "ui/ViewLayout.h"

#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPixmap>

KoCoursewareItem::KoCoursewareItem(QWidget *parent)
    : KoFlippedView(QRectF(QPointF(0, 0), kSize), parent)
{
}

void KoCoursewareItem::setUpSubViews()
{
    KoFlippedView::setUpSubViews();
    m_pageL = KoLabel::singleLine(this);
    m_pageL->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pageL->setFont(FontCustom::systemFontOfSize(11));

    m_coursesareImageView = new KoImageView(this);
    m_coursesareImageView->setImageScaling(KoImageView::Scaling::AxesIndependently);
    BackgroundColor::setBackgroundColor(m_coursesareImageView, ColorCustom::rgbColor(242, 245, 246));
    auto *shadow = new QGraphicsDropShadowEffect(m_coursesareImageView);
    // Alpha qRound(0.7 * 255) is 179, so this is a light grey halo with no offset, blurred over 8
    // pixels.
    shadow->setColor(QColor(211, 211, 211, qRound(0.7 * 255)));
    shadow->setOffset(0, 0);
    shadow->setBlurRadius(4 * 2);
    m_coursesareImageView->setGraphicsEffect(shadow);
    normalState();
}

void KoCoursewareItem::setCoursewarePageInfo(const KoCoursewarePageInfoPtr &page)
{
    m_coursewarePageInfo = page;
    if (!page)
        return;
    m_pageL->setText(page->pageNum);
    if (page->isSelected)
        selectedState();
    else
        normalState();
    m_coursesareImageView->setImage(BundleImage::imageNamed(QStringLiteral("placeHolderlogo")));
    // The cell may be gone or show another page by the time the image comes.
    QPointer<KoCoursewareItem> cell(this);
    // The page is held weakly so the callback does not keep it alive, and the image is set only
    // while the cell still shows this same page.
    std::weak_ptr<KoCoursewarePageInfo> shown = page;
    page->setWithThumbnailImage(this, [cell, shown](const QImage &thumbnail) {
        if (cell && cell->m_coursewarePageInfo == shown.lock())
            cell->m_coursesareImageView->setImage(QIcon(QPixmap::fromImage(thumbnail)));
    });
}

void KoCoursewareItem::applyLook(Look look, const QColor &background, const QColor &number)
{
    // The look is recorded so look() reports what is drawn; the number label keeps a transparent
    // background over the cell's colour.
    m_look = look;
    BackgroundColor::setBackgroundColor(this, background);
    m_pageL->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(number.name()));
}

void KoCoursewareItem::normalState()
{
    applyLook(Look::Normal, ColorCustom::classicGrayColor(), ColorCustom::rgbColor(116, 128, 140));
}

void KoCoursewareItem::selectedState()
{
    applyLook(Look::Selected, ColorCustom::darkBlueColor(), Qt::white);
}

void KoCoursewareItem::itemHightLightState()
{
    applyLook(Look::Hovered, ColorCustom::classicBlueColor(), Qt::white);
}

void KoCoursewareItem::resizeEvent(QResizeEvent *event)
{
    KoFlippedView::resizeEvent(event);
    // With kSize 200 by 100, the label sits at (0, 82, 25, 18) and the thumbnail at x 30, y 5, 158
    // wide and 90 high: 5 pixels from the label, 12 from the right edge, and 5 above and below.
    const QRectF label(0, height() - kPageLabelSize.height(), kPageLabelSize.width(), kPageLabelSize.height());
    ViewLayout::setFrame(m_pageL, label);
    const qreal left = label.right() + 5;
    ViewLayout::setFrame(m_coursesareImageView, QRectF(left, 5, width() - 12 - left, height() - 10));
}

void KoCoursewareItem::mousePressEvent(QMouseEvent *event)
{
    KoFlippedView::mousePressEvent(event);
    if (m_delegate)
        m_delegate->coursewareItemDidClick(this);
}
