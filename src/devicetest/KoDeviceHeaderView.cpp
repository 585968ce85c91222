/*
 * Builds the step bar and keeps track of which step is selected, where the arrow goes and which
 * prompt sound is current. A button click maps to its index. selectedButtonAtIndex then updates
 * the buttons' images, moves the arrow, switches the sound and finally tells the delegate, which
 * changes the page. Buttons, sounds and names all share the indices 0 to 4 given by images().
 */
#include "devicetest/KoDeviceHeaderView.h"

#include "devicetest/KoDeviceTestButton.h"
#include "devicetest/TestSoundPlayer.h"
#include "devicetest/buttonSelectDelegate.h"
#include "ui/BackgroundColor.h"
#include "ui/BundleImage.h"
#include "ui/ColorCustom.h"
#include "ui/KoImageView.h"
#include "ui/ViewLayout.h"

const QStringList &KoDeviceHeaderView::images()
{
    static const QStringList names = {QStringLiteral("voice"), QStringLiteral("micphone"), QStringLiteral("camera"),
                                      QStringLiteral("network"), QStringLiteral("computer")};
    return names;
}

void KoDeviceHeaderView::setUpSubViews()
{
    KoFlippedView::setUpSubViews();
    BackgroundColor::setBackgroundColor(this, ColorCustom::rgbColor(123, 106, 109));
    const qreal w = width();
    // Equal gaps around and between the buttons. For a width of 700, (700 − 5 × 68) / 6 = 60, so
    // button 0 starts at 60 and button 4 at 68 × 4 + 5 × 60 = 572.
    const qreal gap = (w - kStepCount * kButtonWidth) / (kStepCount + 1);
    for (int i = 0; i < kStepCount; ++i) {
        const QString &name = images().at(i);
        auto *button = new KoDeviceTestButton(this);
        ViewLayout::setFrame(button, QRectF(kButtonWidth * i + (i + 1) * gap, 40, kButtonWidth, kButtonHeight));
        button->setNormalImage(BundleImage::imageNamed(name));
        button->setAlternateImage(BundleImage::imageNamed(name + QStringLiteral("_pre")));
        button->setSelectedImage(BundleImage::imageNamed(name + QStringLiteral("_sel")));
        button->setTag(i);
        connect(button, &QAbstractButton::clicked, this, [this, button] { selectedButton(button); });
        m_buttons.append(button);
        // Sound i belongs to step i; audioPlayerAtIndex relies on this order.
        m_soundPlayers.append(TestSoundPlayer::playerForSound(name + QStringLiteral("_test.wav"), this));
    }
    // The arrow reaches 2 points below the bar, into the page under it: it
    // lives in the bar's parent, which does not clip it there.
    QWidget *arrowParent = parentWidget() ? parentWidget() : this;
    m_indicator = new KoImageView(arrowParent);
    m_indicator->setImageScaling(KoImageView::Scaling::AxesIndependently);
    m_indicator->setImage(BundleImage::imageNamed(QStringLiteral("arrow")));
    // y = height − 13 with a height of 15 puts the arrow's bottom 2 points below the bar; the x is
    // set on each selection.
    ViewLayout::setFrame(m_indicator, QRectF(QPointF(0, height() - 13) + indicatorOffset(), QSizeF(26, 15)));
    m_indicator->hide();
}

QPointF KoDeviceHeaderView::indicatorOffset() const
{
    // The bar's own position is added only when the arrow lives in another widget. It is zero
    // before the arrow exists or when the arrow is the bar's own child.
    return m_indicator && m_indicator->parentWidget() != this ? QPointF(pos()) : QPointF();
}

KoDeviceTestButton *KoDeviceHeaderView::buttonAtIndex(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index) : nullptr;
}

void KoDeviceHeaderView::selectedButton(KoDeviceTestButton *button)
{
    // indexOf gives -1 for a button that is not in the list, and the next call rejects that index.
    selectedButtonAtIndex(int(m_buttons.indexOf(button)));
}

void KoDeviceHeaderView::selectedButtonAtIndex(int index)
{
    // Re-selecting the current step does nothing: no sound restarts and the delegate is not called
    // again.
    if (index < 0 || index >= m_buttons.size() || m_selectedIndex == index)
        return;
    // This tests whether the optional holds a value, so an old selection of step 0 is cleared too.
    if (m_selectedIndex)
        m_buttons.at(*m_selectedIndex)->setIsSelected(false);
    KoDeviceTestButton *button = m_buttons.at(index);
    button->setIsSelected(true);
    ViewLayout::setLeft(m_indicator, ViewLayout::centerX(button) - 15 + indicatorOffset().x());
    m_indicator->show();
    m_indicator->raise();
    m_selectedIndex = index;
    setPlayerWith(index);
    if (m_delegate)
        m_delegate->deviceHeaderViewselectedTestButton(button, index);
}

bool KoDeviceHeaderView::canNextStep() const
{
    return m_selectedIndex && *m_selectedIndex + 1 < images().size();
}

void KoDeviceHeaderView::nextStep()
{
    if (canNextStep())
        selectedButtonAtIndex(*m_selectedIndex + 1);
}

void KoDeviceHeaderView::setPlayerWith(int index)
{
    resetCurrentAudioPlayer();
    m_selectedPlayer = audioPlayerAtIndex(index);
    if (m_selectedPlayer && index != 0)
        m_selectedPlayer->play();
}

void KoDeviceHeaderView::playerState(bool play)
{
    if (!m_selectedPlayer)
        return;
    if (play)
        m_selectedPlayer->play();
    else
        m_selectedPlayer->stop();
}

void KoDeviceHeaderView::resetCurrentAudioPlayer()
{
    if (!m_selectedPlayer)
        return;
    m_selectedPlayer->stop();
    m_selectedPlayer->setCurrentTime(0);
}

TestSoundPlayer *KoDeviceHeaderView::audioPlayerAtIndex(int index) const
{
    return index >= 0 && index < m_soundPlayers.size() ? m_soundPlayers.at(index) : nullptr;
}
