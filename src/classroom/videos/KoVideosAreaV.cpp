/*
 * Builds the classroom's video column: a box with the teacher's tile above the student's, then a
 * separator, the chat and a one-pixel left border. Presence and device calls are posted to the
 * main thread through Threads::runOnMain and reach the matching strip. Strip clicks come back
 * through the user-state delegate methods and become videoSwitch or audioSwitch with a session
 * type. The student's beauty toggle creates or destroys the face-effect panel inside the box, and
 * the student tile's mouse action shows or hides that panel.
 */
#include "classroom/videos/KoVideosAreaV.h"

#include "classroom/beauty/KoFaceTitleView.h"
#include "classroom/beauty/KoFaceUnityView.h"
#include "classroom/videos/KoVideoContainer.h"
#include "courses/KoUserAgroaInfo.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Threads.h"
#include "ui/BackgroundColor.h"
#include "ui/BundleImage.h"
#include "ui/ColorCustom.h"
#include "ui/KoImageView.h"

void KoVideosAreaV::setUpSubViews()
{
    KoFlippedView::setUpSubViews();
    BackgroundColor::setBackgroundColor(this, ColorCustom::rgbColor(50, 55, 75));
    // Both tiles and the panel share this box as parent, so their geometries use one coordinate
    // space.
    m_videoViewArea = ::create<KoFlippedView>(this);
    m_remoteVideoContainer = ::create<KoVideoContainer>(false, m_videoViewArea.data());
    m_remoteVideoContainer->videoIcon()->setImage(BundleImage::imageNamed(QStringLiteral("tec_video_no_signal")));
    m_localVideoContainer = ::create<KoVideoContainer>(true, m_videoViewArea.data());
    m_localVideoContainer->videoIcon()->setImage(BundleImage::imageNamed(QStringLiteral("stu_video_no_signal")));
    tecStateView()->setDelegate(this);
    stuStateView()->setDelegate(this);
    // The panel exists only while the toggle is on, so the action does nothing without it.
    m_localVideoContainer->setMouseAction([this](bool inside) {
        if (m_faceView)
            m_faceView->setVisible(inside);
    });

    m_separator = new QWidget(this);
    BackgroundColor::setBackgroundColor(m_separator, ColorCustom::rgbColor(144, 144, 144));
    m_chatAreaV = ::create<KoChatAreaView>(this);
    m_borderLine = new QWidget(this);
    BackgroundColor::setBackgroundColor(m_borderLine, ColorCustom::lightBrown());
    changeVideoAudioBtnState(false);
    m_localVideoContainer->mouseExitedArea();
}

void KoVideosAreaV::resizeEvent(QResizeEvent *)
{
    const int w = width();
    const int h = height();
    // With the box at 510 px, the teacher's tile takes y 0 to 255 and the student's tile y 255 to
    // 510. The panel sits at y 352, 97 px into the student's picture, and ends at 480, where the
    // student's strip begins.
    m_videoViewArea->setGeometry(0, 0, w, kBoxHeight);
    m_remoteVideoContainer->setGeometry(0, 0, w, kTileHeight);
    m_localVideoContainer->setGeometry(0, kBoxHeight - kTileHeight, w, kTileHeight);
    if (m_faceView)
        m_faceView->setGeometry(0, kBoxHeight - KoVideoContainer::kStripHeight - kPanelHeight, w, kPanelHeight);
    m_separator->setGeometry(0, kBoxHeight, w, 1);
    // The chat fills the rest below the separator: 800 − 511 = 289 px for height 800, clamped at
    // 0.
    m_chatAreaV->setGeometry(0, kBoxHeight + 1, w, std::max(0, h - kBoxHeight - 1));
    m_borderLine->setGeometry(0, 0, 1, h);
    // Raised on every resize so the border stays above its sibling views.
    m_borderLine->raise();
}

void KoVideosAreaV::setDelegate(KoVideosAreaVDelegate *delegate)
{
    m_delegate.set(delegate);
    // The same object also serves the chat, as the column's delegate type derives from the chat's.
    m_chatAreaV->setDelegate(delegate);
}

KoFaceUnityView *KoVideosAreaV::faceView() const
{
    // The cast holds because only the toggle handler assigns m_faceView, always with a
    // KoFaceUnityView; returns null while there is no panel.
    return static_cast<KoFaceUnityView *>(m_faceView.data());
}

KoUserStateView *KoVideosAreaV::tecStateView() const
{
    return m_remoteVideoContainer->userStateView();
}

KoUserStateView *KoVideosAreaV::stuStateView() const
{
    return m_localVideoContainer->userStateView();
}

KoUserStateView *KoVideosAreaV::stateViewOfUser(int user) const
{
    // Any code other than kTeacher selects the student's strip, so 5 does too.
    return user == kTeacher ? tecStateView() : stuStateView();
}

void KoVideosAreaV::setAgoraUidList(const KoClassAgoraUidList &list)
{
    m_agoraUidList = list;
    tecStateView()->setName(list.teaUserName());
    stuStateView()->setName(list.stuUserName());
    // Both strips then show their names as offline, once the posted calls run.
    videoViewAreaUser(kStudent, false);
    videoViewAreaUser(kTeacher, false);
}

void KoVideosAreaV::videoViewAreaUser(int user, bool online)
{
    // The change is posted, so the label has not changed yet when this returns.
    Threads::runOnMain(this, [this, user, online] { stateViewOfUser(user)->userOnlineState(online); });
}

void KoVideosAreaV::videoViewAreaUserVideoAndAudioState(int user, bool enabled)
{
    Threads::runOnMain(this, [this, user, enabled] { stateViewOfUser(user)->videoAndAudioState(enabled); });
}

void KoVideosAreaV::receiveMessage(const KoMessageModel &message)
{
    Threads::runOnMain(this, [this, message] { m_chatAreaV->receivedMsg(message); });
}

void KoVideosAreaV::updateRemoteUserState()
{
    Threads::runOnMain(this, [this] {
        KoUserAgroaInfo &room = KoUserAgroaInfo::shareRole();
        tecStateView()->setName(room.currentAnchorName());
        // A broadcast uid of 0 shows the teacher as offline, in grey.
        tecStateView()->userOnlineState(room.broadcastAgoraUid() != 0);
    });
}

void KoVideosAreaV::changeRemoteUserState(bool online)
{
    // Unlike the calls above, this acts directly, so it must be called on the main thread.
    tecStateView()->userOnlineState(online);
}

void KoVideosAreaV::changeVideoAudioBtnState(bool state)
{
    // Affects only the panel, and does nothing while the toggle is off.
    if (m_faceView)
        faceView()->setUserInteractionState(state);
}

void KoVideosAreaV::userStateViewControlType(KoUserStateView *view, int type, bool state)
{
    KoVideosAreaVDelegate *delegate = m_delegate.get();
    if (!delegate)
        return;
    // Any strip other than the teacher's is reported as the student's.
    const int sessionType = view == tecStateView() ? kTeacher : kStudent;
    if (type == KoUserStateView::kCamera)
        delegate->videoSwitch(this, sessionType, state);
    else
        delegate->audioSwitch(this, sessionType, state);
}

void KoVideosAreaV::userStateViewFaceUnitySwitch(KoUserStateView *, bool on)
{
    // The notification goes out for both on and off, before the panel changes.
    NotificationCenter::defaultCenter().post(Notifications::kFaceUnitySwitch, {{QStringLiteral("FUSwitch"), on}});
    if (on) {
        // Any earlier panel is destroyed first, so at most one exists; deleting a null pointer
        // does nothing.
        delete m_faceView;
        auto *panel = ::create<KoFaceUnityView>(nullptr, m_videoViewArea.data());
        m_faceView = panel;
        m_faceView->setGeometry(0, kBoxHeight - KoVideoContainer::kStripHeight - kPanelHeight, width(), kPanelHeight);
        // Mouse moves over the panel then count as over the student's picture.
        m_localVideoContainer->addHoverWatchedView(m_faceView);
        m_faceView->show();
        m_faceView->raise();
        // With tracking enabled, this starts the hide countdown, so the new panel disappears after
        // the delay unless the mouse enters the picture.
        m_localVideoContainer->mouseExitedArea();
    } else if (m_faceView) {
        m_faceView->hide();
        // Destroyed later by the event loop; clearing the pointer now makes faceView() and the
        // mouse action see no panel at once.
        m_faceView->deleteLater();
        m_faceView = nullptr;
    }
}
