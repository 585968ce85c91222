/*
 * Builds the speaker page on top of the device list page and drives its test-music controls. The
 * play button toggles its select state, swaps its images, and starts or stops both the attached
 * player and a progress timer. Each tick turns the player's position into a 0–100 value on the
 * progress bar. The timer is made lazily and deleted on reset; its QPointer then reads null, so
 * the next timer() call makes a new one. A successful end of playback, leaving the step and the
 * controller's answer handlers all return the page through resetAudioView.
 */
#include "devicetest/KoAudioView.h"

#include "devicetest/DeviceTestStyle.h"
#include "devicetest/KoLHSlider.h"
#include "devicetest/TestSoundPlayer.h"
#include "ui/BundleImage.h"
#include "ui/KoBaseButton.h"
#include "ui/KoLabel.h"
#include "ui/ViewLayout.h"

#include <QTimer>

QString KoAudioView::typeText() const
{
    return QStringLiteral("请选择音频设备");
}

void KoAudioView::setUpSubViews()
{
    KoDeviceListPage::setUpSubViews();
    const qreal w = width();

    m_labelVolume = DeviceTestStyle::hintLabel(QStringLiteral("调整音量大小"), this);
    // This label sits in the right half, beside the base page's type label and list in the left
    // half.
    ViewLayout::setFrame(m_labelVolume, QRectF(w / 2 + 20, 20, w / 2 - 20, 40));

    m_slider = new KoLHSlider(this);
    // 0 to 255 is the range the controller clamps the engine's speaker volume to.
    m_slider->setRange(0, 255);
    ViewLayout::setFrame(m_slider, QRectF(w - 40 - 200, 60, 200, 20));

    m_buttonMute = KoBaseButton::noHighlightBtn(this);
    m_buttonMute->setImageScaling(KoImageView::Scaling::AxesIndependently);
    m_buttonMute->setImage(BundleImage::imageNamed(QStringLiteral("voice_pic1")));
    // The mute icon sits 10 points left of the slider and is then centred on the slider's row.
    ViewLayout::setFrame(m_buttonMute, QRectF(ViewLayout::left(m_slider) - 10 - 18, 0, 18, 15));
    ViewLayout::setCenterY(m_buttonMute, ViewLayout::centerY(m_slider));

    m_labelPlay = DeviceTestStyle::hintLabel(QStringLiteral("点击播放按钮，能否听见清晰无杂音的音乐声"), this,
                                             Qt::AlignCenter);
    ViewLayout::setFrame(m_labelPlay, QRectF(0, ViewLayout::bottom(m_buttonMute) + 40, w, 40));

    m_buttonPlay = KoBaseButton::alternateImageButton(this);
    m_buttonPlay->setImageScaling(KoImageView::Scaling::ProportionallyUpOrDown);
    m_buttonPlay->setImage(BundleImage::imageNamed(QStringLiteral("play_normal")));
    m_buttonPlay->setAlternateImage(BundleImage::imageNamed(QStringLiteral("play_press")));
    ViewLayout::setFrame(m_buttonPlay, QRectF(100, ViewLayout::bottom(m_labelPlay) + 40, 30, 30));
    m_buttonPlay->addTarget(this, &KoAudioView::playOrStopAction);

    m_sliderAudio = DeviceTestStyle::readOnlyBar(100, this);
    ViewLayout::setFrame(m_sliderAudio, QRectF(ViewLayout::right(m_buttonPlay) + 30, 0, 300, 20));
    ViewLayout::setCenterY(m_sliderAudio, ViewLayout::centerY(m_buttonPlay));

    placeAnswerButtons(ViewLayout::bottom(m_buttonPlay) + 40);
    // Creates the timer now, stopped, so it exists before the first play.
    timer();
}

void KoAudioView::setPlayer(TestSoundPlayer *player)
{
    // Drops every connection from the old player to this page, so a replaced player no longer
    // resets it.
    if (m_player)
        disconnect(m_player, nullptr, this, nullptr);
    m_player = player;
    if (m_player) {
        connect(m_player, &TestSoundPlayer::didFinishPlaying, this, [this](bool successfully) {
            // Only playback that ends successfully returns the page to its stopped look.
            if (successfully)
                resetAudioView();
        });
    }
}

void KoAudioView::playOrStopAction(KoBaseButton *sender)
{
    // The select state is the play/pause flag: true after this flip means playing.
    sender->setSelectState(!sender->selectState());
    if (sender->selectState()) {
        sender->setImage(BundleImage::imageNamed(QStringLiteral("pause_normal")));
        sender->setAlternateImage(BundleImage::imageNamed(QStringLiteral("pause_pressed")));
        timer()->start();
        if (m_player)
            m_player->play();
    } else {
        sender->setImage(BundleImage::imageNamed(QStringLiteral("play_normal")));
        sender->setAlternateImage(BundleImage::imageNamed(QStringLiteral("play_pressed")));
        timer()->stop();
        if (m_player)
            m_player->stop();
    }
}

QTimer *KoAudioView::timer()
{
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setInterval(kProgressIntervalMs);
        connect(m_timer, &QTimer::timeout, this, &KoAudioView::timerTikTok);
    }
    return m_timer;
}

void KoAudioView::timerTikTok()
{
    // A duration of 0 is skipped, which avoids a division by zero. For example, 30 of 120 seconds
    // gives 0.25, and the bar shows 25.
    if (m_player && m_player->duration() > 0)
        updateAudioPlayerProgress(m_player->currentTime() / m_player->duration());
}

void KoAudioView::updateAudioPlayerProgress(double fraction)
{
    m_sliderAudio->setDoubleValue(fraction * 100);
}

void KoAudioView::cancleTimer()
{
    // Deleting through the QPointer sets it to null, and deleting null does nothing, so a second
    // call has no effect.
    delete m_timer.data();
}

void KoAudioView::resetAudioView()
{
    cancleTimer();
    m_buttonPlay->setImage(BundleImage::imageNamed(QStringLiteral("play_normal")));
    m_buttonPlay->setSelectState(false);
    updateAudioPlayerProgress(0);
    if (m_player)
        m_player->stop();
}

void KoAudioView::removeFromSuperview()
{
    resetAudioView();
    KoDeviceListPage::removeFromSuperview();
}
