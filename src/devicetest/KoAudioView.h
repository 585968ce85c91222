#pragma once

#include "devicetest/KoDeviceListPage.h"
#include "devicetest/TestSoundPlayer.h"

#include <QPointer>
#include <QTimer>

class KoLHSlider;

// The speaker step's page: the speaker list, the volume slider with its mute
// button, and the test music with its play button and progress bar.
class KoAudioView : public KoDeviceListPage
{
    Q_OBJECT

public:
    static constexpr int kProgressIntervalMs = 1000;

    using KoDeviceListPage::KoDeviceListPage;

    KoLabel *labelVolume() const { return m_labelVolume; }
    KoLabel *labelPlay() const { return m_labelPlay; }
    KoLHSlider *slider() const { return m_slider; }
    KoBaseButton *buttonMute() const { return m_buttonMute; }
    KoBaseButton *buttonPlay() const { return m_buttonPlay; }
    KoLHSlider *sliderAudio() const { return m_sliderAudio; }

    TestSoundPlayer *player() const { return m_player; }
    void setPlayer(TestSoundPlayer *player);

    void playOrStopAction(KoBaseButton *sender);
    // The progress timer, made (paused) when there is none.
    QTimer *timer();
    bool hasTimer() const { return !m_timer.isNull(); }
    void timerTikTok();
    void updateAudioPlayerProgress(double fraction);
    void cancleTimer();
    // Back to the stopped look with progress 0; the music stops where it is.
    void resetAudioView();
    void removeFromSuperview() override;

    // A flag of the controller's own play and pause.
    bool isStop() const { return m_isStop; }
    void setIsStop(bool stop) { m_isStop = stop; }

protected:
    QString typeText() const override;
    void setUpSubViews() override;

private:
    KoLabel *m_labelVolume = nullptr;
    KoLabel *m_labelPlay = nullptr;
    KoLHSlider *m_slider = nullptr;
    KoBaseButton *m_buttonMute = nullptr;
    KoBaseButton *m_buttonPlay = nullptr;
    KoLHSlider *m_sliderAudio = nullptr;
    QPointer<TestSoundPlayer> m_player;
    QPointer<QTimer> m_timer;
    bool m_isStop = true;
};
