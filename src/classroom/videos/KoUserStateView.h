#pragma once

#include "ui/KoDelegatePointer.h"
#include "ui/KoBaseButton.h"
#include "ui/KoFlippedView.h"
#include "ui/KoLabel.h"

#include <QPointer>

class KoUserStateView;

class KoUserStateViewDelegate
{
public:
    virtual ~KoUserStateViewDelegate() = default;
    // Control type 0 camera, 1 microphone; the button's new selected state.
    virtual void userStateViewControlType(KoUserStateView *, int, bool) {}
    // The beauty toggle's new state.
    virtual void userStateViewFaceUnitySwitch(KoUserStateView *, bool) {}
};

// The strip under a video tile: who it is and whether online, camera and
// microphone state, and on the student's own strip the beauty toggle. The
// camera and microphone buttons show state only: clicks pass through them.
class KoUserStateView : public KoFlippedView
{
    Q_OBJECT

public:
    static constexpr int kButtonSize = 25;
    static constexpr int kNameFontPixelSize = 13;
    enum ControlType { kCamera = 0, kMicrophone = 1 };

    // withFaceUnityButton: the student's own strip.
    explicit KoUserStateView(bool withFaceUnityButton = false, QWidget *parent = nullptr);

    void setDelegate(KoUserStateViewDelegate *delegate) { m_delegate.set(delegate); }

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString prefix() const { return m_prefix; }
    void setPrefix(const QString &prefix) { m_prefix = prefix; }

    KoLabel *userNameL() const { return m_userNameL; }
    KoBaseButton *cameraBtn() const { return m_cameraBtn; }
    KoBaseButton *audioBtn() const { return m_audioBtn; }
    // None on a strip without the toggle.
    KoBaseButton *faceUnityButton() const { return m_faceUnityButton; }

    // "<prefix><name>（在线）" in green when online, "<prefix><name>" in grey.
    void userOnlineState(bool online);
    // The camera and microphone images for picture and sound present or not.
    void videoAndAudioState(bool enabled);
    // The image names the camera and microphone buttons show.
    QString cameraImageName() const { return m_cameraImageName; }
    QString audioImageName() const { return m_audioImageName; }

    // The toggle is on and the strip takes the user's input.
    bool isTrackingAreaEnable() const;

    // Shows the beauty toggle on or off without announcing it (the filter's
    // state when the lesson opens).
    void setFaceUnityOn(bool on);

    void cameraControl(KoBaseButton *button);
    void audioControl(KoBaseButton *button);
    void closeFaceUnityAction(KoBaseButton *button);

protected:
    void setUpSubViews() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showFaceUnityState(KoBaseButton *button, bool on);
    void showControlImages(KoBaseButton *button, ControlType type, bool enabled);

    const bool m_withFaceUnityButton;
    KoDelegatePointer<KoUserStateViewDelegate> m_delegate;
    QString m_name;
    QString m_prefix;
    QString m_cameraImageName;
    QString m_audioImageName;
    QPointer<KoLabel> m_userNameL;
    QPointer<KoBaseButton> m_cameraBtn;
    QPointer<KoBaseButton> m_audioBtn;
    QPointer<KoBaseButton> m_faceUnityButton;
};
