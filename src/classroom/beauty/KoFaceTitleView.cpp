/*
 * Builds and drives the panel's tab bar: setUpSubViews makes one button per title, the separator
 * and the indicator, and every press goes through faceAction. faceAction recolours the old and new
 * titles, slides the indicator under the new one and passes its tag to the click block.
 * selectedButtonAtIndex lets the owner pick a tab by the same path, so a chosen tab looks and
 * reports the same however it was picked.
 */
#include "classroom/beauty/KoFaceTitleView.h"

#include "classroom/beauty/KoTitleButton.h"
#include "ui/BackgroundColor.h"
#include "ui/BundleImage.h"
#include "ui/ViewLayout.h"

#include <QLabel>
#include <QPropertyAnimation>

namespace {

const QColor kTitleColor(0xc8, 0xc8, 0xc8);
constexpr int kAnimationMs = 200;

} // namespace

KoFaceTitleView::KoFaceTitleView(QWidget *parent)
    : KoFlippedView(parent)
    , m_titles({QStringLiteral("道具"), QStringLiteral("表情手势"), QStringLiteral("脸型")})
{
}

void KoFaceTitleView::setUpSubViews()
{
    KoFlippedView::setUpSubViews();
    BackgroundColor::setBackgroundColor(this, QColor(0, 0, 0, 128));
    QFont font;
    font.setPixelSize(13);
    for (int i = 0; i < m_titles.size(); ++i) {
        auto *button = new KoTitleButton(this);
        // Button i starts at x = 10 + 60·i, so the three titles span x 10 to 190; the tag i is
        // what the click block and selectedIndex return.
        ViewLayout::setFrame(button, QRectF(10 + 60 * i, 0, 60, 25));
        button->setTag(i);
        button->setFont(font);
        button->setTitle(m_titles.at(i));
        button->setTextColor(kTitleColor);
        button->addTarget(this, [this](KoTitleButton *sender) { faceAction(sender); });
        m_btns << button;
    }
    auto *separator = new QWidget(this);
    BackgroundColor::setBackgroundColor(separator, QColor(255, 255, 255, 128));
    ViewLayout::setFrame(separator, QRectF(0, 29, 300, 1));

    m_indicator = new QLabel(this);
    m_indicator->setPixmap(BundleImage::imageNamed(QStringLiteral("faceIndicator")).pixmap(QSize(16, 4)));
    m_indicatorTarget = QRectF(0, 26, 16, 4);
    ViewLayout::setFrame(m_indicator, m_indicatorTarget);
}

int KoFaceTitleView::selectedIndex() const
{
    return m_lastSeletBtn ? m_lastSeletBtn->tag() : -1;
}

void KoFaceTitleView::faceAction(KoTitleButton *button)
{
    // Pressing the selected title again neither animates nor calls the block.
    if (!button || button == m_lastSeletBtn)
        return;
    if (m_lastSeletBtn)
        m_lastSeletBtn->setTextColor(kTitleColor);
    button->setTextColor(Qt::white);
    m_lastSeletBtn = button;

    // Same y and size; centred under the button.
    m_indicatorTarget.moveLeft(button->x() + button->width() / 2.0 - m_indicatorTarget.width() / 2);
    auto *slide = new QPropertyAnimation(m_indicator, "geometry", m_indicator);
    slide->setDuration(kAnimationMs);
    slide->setEndValue(m_indicatorTarget.toRect());
    slide->start(QAbstractAnimation::DeleteWhenStopped);

    if (m_clickTitleButtonBlock)
        m_clickTitleButtonBlock(button->tag());
}

void KoFaceTitleView::selectedButtonAtIndex(int index)
{
    if (index >= 0 && index < m_btns.size())
        faceAction(m_btns.at(index));
}
