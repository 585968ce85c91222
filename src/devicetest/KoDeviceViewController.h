#pragma once

#include "devicetest/TestSoundPlayer.h"
#include "devicetest/buttonSelectDelegate.h"
#include "kits/rtc/AgoraRtcEngineKit.h"
#include "kits/rtc/AgoraRtcEngineDelegate.h"
#include "ui/KoBaseViewController.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QRectF>

class KoAudioView;
class KoComputerView;
class KoDeviceHeaderView;
class KoDeviceListPage;
class KoDeviceTestButton;
class KoLHSlider;
class KoMiCroPhoneView;
class KoNetWorkView;
class KoOriginView;
class KoBaseTestView;
class KoTestErrorView;
class KoVideoView;

// The device test: a fixed 600 × 500 window in which the student checks the
// speaker, the microphone, the camera, the network and the computer, one
// step after the other, through the media engine's local tests. It never
// joins a channel. Closing the window stops every test it started.
class KoDeviceViewController : public KoBaseViewController,
                               public AgoraRtcEngineDelegate,
                               public buttonSelectDelegate
{
    Q_OBJECT

public:
    static constexpr int kViewWidth = 600;
    static constexpr int kViewHeight = 500;
    static constexpr int kHeaderHeight = 150;
    static constexpr int kStatusIntervalMs = 3000;

    explicit KoDeviceViewController(QObject *parent = nullptr);
    ~KoDeviceViewController() override;

    AgoraRtcEngineKit *rtcEngine() const { return m_rtcEngine; }
    KoDeviceHeaderView *viewHeader() const { return m_viewHeader; }
    KoOriginView *viewOrigin() const { return m_viewOrigin; }
    KoAudioView *viewAudio() const { return m_viewAudio; }
    KoMiCroPhoneView *viewMicroPhone() const { return m_viewMicroPhone; }
    KoVideoView *viewVideo() const { return m_viewVideo; }
    KoNetWorkView *viewNetWork() const { return m_viewNetWork; }
    KoComputerView *viewComputer() const { return m_viewComputer; }
    KoTestErrorView *backgroundView() const { return m_backgroundView; }
    const QList<KoBaseTestView *> &arrayViews() const { return m_arrayViews; }
    QRectF genneraFrame() const { return m_genneraFrame; }
    QWidget *currentDisplayView() const { return m_currentDisplayView; }
    const QList<AgoraRtcDeviceInfo> &arrayDeviceInfo() const { return m_arrayDeviceInfo; }
    const QList<AgoraRtcDeviceInfo> &arrayDeviceInfoMircroPhone() const { return m_arrayDeviceInfoMircroPhone; }
    const QList<AgoraRtcDeviceInfo> &arrayDeviceInfoVideo() const { return m_arrayDeviceInfoVideo; }
    float currentVolume() const { return m_currentVolume; }
    float currentSliderValue() const { return m_currentSliderValue; }
    QTimer *statusTimer() const { return m_statusTimer; }
    // The status timer's period (tests shorten it).
    void setStatusIntervalMs(int intervalMs) { m_statusIntervalMs = intervalMs; }

    // The flow.
    void startTest();
    void deviceHeaderViewselectedTestButton(KoDeviceTestButton *button, int index) override;
    void nextTest();
    void reTest();
    void reTestComputer();
    void finishTest();

    // Speaker.
    void initAudioView();
    void valueChanged(KoLHSlider *slider);
    void muteVolume();
    void comboBoxSelectionDidChange();
    void canPlayAudio();
    void canNotPlayAudio();
    // Microphone.
    void initMicroPhoneView();
    void reportAudioVolumeIndicationOfSpeakers(AgoraRtcEngineKit *engine,
                                               const QList<AgoraRtcAudioVolumeInfo> &speakers,
                                               int totalVolume) override;
    void canPlayMircro();
    void canNotPlayMircro();
    // Camera.
    void initVideoView();
    void canPlayVideo();
    void canNotPlayVideo();
    // Network.
    void initNetworkView();
    void lastmileQuality(AgoraRtcEngineKit *engine, int quality) override;
    void showResultWithLastmileQuality(int quality);
    void canPlayNetwork();
    // Computer.
    void initComputerView();
    void updateComputerView();
    void cancleStatusTimer();

    // The verdict text and whether it is a warning, by network quality.
    struct NetworkVerdict
    {
        QString text;
        bool isError = false;
    };
    static NetworkVerdict verdictForQuality(int quality);

    // The window is about to close: every running test stops.
    void viewWillDisappear();

    // Kept for callers outside the step flow; nothing in the test calls them.
    // A red note over the window.
    void textview();
    // Play and pause of the controller's own music player, which is never
    // set, with the speaker page's look and a 217-tick progress count.
    void playAudio();
    void pauseAudio();
    void countAudio();
    // The network verdict for a lost connection.
    void showErrorNetWork();

protected:
    void loadView() override;
    void viewDidLoad() override;
    void setUpWindow() override;

private:
    void initAgora();
    void setUI();
    void wirePages();
    void runEntryOfStep(int index);
    // Fills the page's list from the engine; false when the engine lists
    // nothing for the type, which ends the step's entry.
    bool fillDeviceList(KoDeviceListPage *page, int type, QList<AgoraRtcDeviceInfo> &kept);
    void showMuteState(bool muted);
    void setSpeakerVolume(int volume);
    void closeWindow();

    QPointer<AgoraRtcEngineKit> m_rtcEngine;
    KoDeviceHeaderView *m_viewHeader = nullptr;
    KoOriginView *m_viewOrigin = nullptr;
    KoAudioView *m_viewAudio = nullptr;
    KoMiCroPhoneView *m_viewMicroPhone = nullptr;
    KoVideoView *m_viewVideo = nullptr;
    KoNetWorkView *m_viewNetWork = nullptr;
    KoComputerView *m_viewComputer = nullptr;
    KoTestErrorView *m_backgroundView = nullptr;
    QList<KoBaseTestView *> m_arrayViews;
    QRectF m_genneraFrame;
    QPointer<QWidget> m_currentDisplayView;
    QList<AgoraRtcDeviceInfo> m_arrayDeviceInfo;
    QList<AgoraRtcDeviceInfo> m_arrayDeviceInfoMircroPhone;
    QList<AgoraRtcDeviceInfo> m_arrayDeviceInfoVideo;
    float m_currentVolume = 0;
    float m_currentSliderValue = 0;
    QPointer<QTimer> m_statusTimer;
    int m_statusIntervalMs = kStatusIntervalMs;
    bool m_closed = false;
    QPointer<TestSoundPlayer> m_audioPlayer;
    QPointer<QTimer> m_timer;
    int m_count = 0;
};
