/*
 * Implements one blank-board tab button. The constructor keeps the tab's board state and adds a
 * close button whose click runs closeBlankBoard, which forwards to the delegate. setTag and
 * setItemSelected both redraw the title through applyTitle. applyTitle picks the title colour from
 * the selected flag and the background colour. resizeEvent pins the close button to the top-right
 * corner.
 */
#include "classroom/courseware/KOBlankBoardItem.h"

#include "classroom/courseware/KOBlankBoardItemDelegate.h"
#include "ui/AttributedStringCustom.h"
#include "ui/BundleImage.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ViewLayout.h"

namespace {

constexpr double kTitleSize = 14;

} // namespace

KOBlankBoardItem::KOBlankBoardItem(std::shared_ptr<KQBlankBoardStatus> bbStatus, QWidget *parent)
    : KoBaseButton(parent)
    , m_bbStatus(std::move(bbStatus))
{
    setBackgroundColor(Qt::white);
    setFont(FontCustom::koMediumFontWithSize(kTitleSize));
    setHighlightsWhenPressed(false);

    m_closeBtn = KoBaseButton::noHighlightBtn(this);
    m_closeBtn->setImage(BundleImage::imageNamed(QStringLiteral("closeBlankBoard1")));
    // The same image for both states, so a pressed close button looks unchanged.
    m_closeBtn->setAlternateImage(BundleImage::imageNamed(QStringLiteral("closeBlankBoard1")));
    m_closeBtn->setImageScaling(KoImageView::Scaling::AxesIndependently);
    connect(m_closeBtn, &QAbstractButton::clicked, this, &KOBlankBoardItem::closeBlankBoard);
}

QString KOBlankBoardItem::titleForTag(int tag)
{
    return QStringLiteral("Board-%1").arg(tag);
}

void KOBlankBoardItem::setTag(int tag)
{
    KoBaseButton::setTag(tag);
    applyTitle();
}

void KOBlankBoardItem::setItemSelected(bool selected)
{
    m_itemSelected = selected;
    // An unselected tab turns dark, so applyTitle must switch its title to white.
    setBackgroundColor(selected ? QColor(Qt::white) : ColorCustom::rgbColor(30, 32, 42));
    applyTitle();
}

void KOBlankBoardItem::applyTitle()
{
    // A tab that was never selected keeps the black title of a new tab.
    const QColor color = m_itemSelected || backgroundColor() == QColor(Qt::white) ? QColor(Qt::black) : QColor(Qt::white);
    // The title is rebuilt whole each time, so a new tag or colour replaces the old one.
    setAttributedTitle(AttributedStringCustom::centeredAttributedString(
        titleForTag(tag()), FontCustom::koMediumFontWithSize(kTitleSize), color));
}

void KOBlankBoardItem::closeBlankBoard()
{
    // With no delegate, which the row sets when it removes the tab, a close click does nothing.
    if (m_delegate)
        m_delegate->blankBoardItemDelete(this);
}

void KOBlankBoardItem::resizeEvent(QResizeEvent *event)
{
    KoBaseButton::resizeEvent(event);
    // In a 100-wide tab, the 15-pixel button spans x 85 to 100.
    ViewLayout::setFrame(m_closeBtn, QRectF(width() - kCloseButtonSide, 0, kCloseButtonSide, kCloseButtonSide));
}
