/*
 * Builds and lays out the strip beneath a video tile: a name label, camera and microphone state
 * buttons, and a beauty toggle only when the constructor's flag asks for one. setUpSubViews
 * creates the label and buttons, and resizeEvent and every state call need them, so it must run
 * first. Button images follow the device-state calls and each button's selected state. A click on
 * the camera, microphone or toggle flips that state, redraws the images and reports the new state
 * to the delegate when one is set.
 */
#include "classroom/videos/KoUserStateView.h"

#include "ui/BackgroundColor.h"
#include "ui/BundleImage.h"
#include "ui/ColorCustom.h"
#include "ui/KoBaseButton.h"
#include "ui/KoLabel.h"
#include "ui/ViewLayout.h"

namespace {

// Green name while online; userOnlineState(false) switches to the grey below.
const QColor kOnlineColor(82, 186, 109);
const QColor kOfflineColor(173, 178, 190);

// All three buttons are made here: no highlight, and the pressed image is shown while held.
KoBaseButton *imageButton(QWidget *parent)
{
    KoBaseButton *button = KoBaseButton::noHighlightBtn(parent);
    button->setShowsAlternateImageWhenPressed(true);
    return button;
}

// Both names are looked up through BundleImage; the second one is shown while the button is
// pressed.
void setImages(KoBaseButton *button, const QString &image, const QString &pressed)
{
    button->setImage(BundleImage::imageNamed(image));
    button->setAlternateImage(BundleImage::imageNamed(pressed));
}

// The label's palette is copied, its WindowText role changed and the copy set back, so other roles
// keep their colours.
void setNameColor(KoLabel *label, const QColor &color)
{
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, color);
    label->setPalette(colors);
}

} // namespace

// Only the flag is stored here; the subviews are built in setUpSubViews. Because the member is
// const, a strip keeps or lacks its toggle for its whole life.
KoUserStateView::KoUserStateView(bool withFaceUnityButton, QWidget *parent)
    : KoFlippedView(parent)
    , m_withFaceUnityButton(withFaceUnityButton)
{
}

void KoUserStateView::setUpSubViews()
{
    KoFlippedView::setUpSubViews();
    BackgroundColor::setBackgroundColor(this, ColorCustom::rgbColor(241, 241, 241));
    m_userNameL = KoLabel::singleLine(this);
    QFont font = m_userNameL->font();
    font.setPixelSize(kNameFontPixelSize);
    m_userNameL->setFont(font);
    // The name starts green, as if online, until the first userOnlineState call.
    setNameColor(m_userNameL, kOnlineColor);

    m_cameraBtn = imageButton(this);
    m_cameraBtn->addTarget(this, &KoUserStateView::cameraControl);
    m_audioBtn = imageButton(this);
    m_audioBtn->addTarget(this, &KoUserStateView::audioControl);
    // They show state only: a click reaches what lies beneath.
    m_cameraBtn->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_audioBtn->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (m_withFaceUnityButton) {
        m_faceUnityButton = imageButton(this);
        m_faceUnityButton->setObjectName(QStringLiteral("faceUnityButton"));
        // Shows the toggle as off without calling the delegate; this works only after
        // m_faceUnityButton is assigned, since setFaceUnityOn checks it.
        setFaceUnityOn(false);
        m_faceUnityButton->addTarget(this, &KoUserStateView::closeFaceUnityAction);
    }
    // Both device buttons start with their disabled image pair.
    videoAndAudioState(false);
}

void KoUserStateView::resizeEvent(QResizeEvent *)
{
    // Buttons are right-aligned. For width 300 and height 30: audio at x 270, camera at 245,
    // toggle 2 px further left at 218, all at y 2.5. The name spans x 7 to 218 (width 211), or to
    // 245 without a toggle.
    const qreal labelHeight = m_userNameL->textSize().height();
    const qreal centerY = height() / 2.0;
    const qreal s = kButtonSize;
    const QRectF audio(width() - 5 - s, centerY - s / 2, s, s);
    const QRectF camera(audio.x() - s, audio.y(), s, s);
    ViewLayout::setFrame(m_audioBtn, audio);
    ViewLayout::setFrame(m_cameraBtn, camera);
    qreal nameRight = camera.x();
    if (m_faceUnityButton) {
        const QRectF toggle(camera.x() - 2 - s, camera.y(), s, s);
        ViewLayout::setFrame(m_faceUnityButton, toggle);
        nameRight = toggle.x();
    }
    // The width is clamped at 0 so a very narrow strip never gets a negative frame.
    ViewLayout::setFrame(m_userNameL, QRectF(7, centerY - labelHeight / 2, std::max<qreal>(0, nameRight - 7), labelHeight));
}

void KoUserStateView::userOnlineState(bool online)
{
    setNameColor(m_userNameL, online ? kOnlineColor : kOfflineColor);
    // The text is rebuilt from prefix and name on each call, so setName or setPrefix show only
    // after the next call here.
    m_userNameL->setText(m_prefix + m_name + (online ? QStringLiteral("（在线）") : QString()));
}

void KoUserStateView::showControlImages(KoBaseButton *button, ControlType type, bool enabled)
{
    const QString device = type == kCamera ? QStringLiteral("camera") : QStringLiteral("micphone");
    // A selected button always gets the disabled pair, even when enabled is true.
    const bool on = enabled && !button->selectState();
    const QString image = device + (on ? QStringLiteral("_enabled_normal") : QStringLiteral("_disabled_hover"));
    const QString pressed = device + (on ? QStringLiteral("_enabled_pressed") : QStringLiteral("_disabled_pressed"));
    // The normal image's name is also kept, for cameraImageName and audioImageName.
    setImages(button, image, pressed);
    (type == kCamera ? m_cameraImageName : m_audioImageName) = image;
}

void KoUserStateView::videoAndAudioState(bool enabled)
{
    showControlImages(m_cameraBtn, kCamera, enabled);
    showControlImages(m_audioBtn, kMicrophone, enabled);
}

bool KoUserStateView::isTrackingAreaEnable() const
{
    // Always false on a strip without the toggle.
    return m_faceUnityButton && m_faceUnityButton->selectState() && userInteractionState();
}

void KoUserStateView::cameraControl(KoBaseButton *button)
{
    // The selection is flipped before redrawing with enabled true, so the images follow the
    // selection alone and not the last videoAndAudioState value; the delegate then gets the new
    // selection.
    button->setSelectState(!button->selectState());
    showControlImages(button, kCamera, true);
    if (KoUserStateViewDelegate *delegate = m_delegate.get())
        delegate->userStateViewControlType(this, kCamera, button->selectState());
}

void KoUserStateView::audioControl(KoBaseButton *button)
{
    // Same sequence as cameraControl, reported with kMicrophone.
    button->setSelectState(!button->selectState());
    showControlImages(button, kMicrophone, true);
    if (KoUserStateViewDelegate *delegate = m_delegate.get())
        delegate->userStateViewControlType(this, kMicrophone, button->selectState());
}

void KoUserStateView::setFaceUnityOn(bool on)
{
    // Does nothing on a strip without the toggle.
    if (m_faceUnityButton)
        showFaceUnityState(m_faceUnityButton, on);
}

void KoUserStateView::showFaceUnityState(KoBaseButton *button, bool on)
{
    // Sets the selection and images only; no delegate call, unlike closeFaceUnityAction.
    button->setSelectState(on);
    setImages(button, on ? QStringLiteral("fuOpenNor") : QStringLiteral("fuCloseNor"),
              on ? QStringLiteral("fuOpenPre") : QStringLiteral("fuClosePre"));
}

void KoUserStateView::closeFaceUnityAction(KoBaseButton *button)
{
    // Flips the selection: a toggle shown on becomes off, and the delegate is told false.
    const bool on = !button->selectState();
    showFaceUnityState(button, on);
    if (KoUserStateViewDelegate *delegate = m_delegate.get())
        delegate->userStateViewFaceUnitySwitch(this, on);
}
