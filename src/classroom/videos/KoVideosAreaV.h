#pragma once

#include "classroom/KoMessageModel.h"
#include "classroom/chat/KoChatAreaView.h"
#include "classroom/videos/KoUserStateView.h"
#include "classroom/videos/KoVideoContainer.h"
#include "courses/KoClassAgoraUidList.h"
#include "ui/KoDelegatePointer.h"
#include "ui/KoFlippedView.h"

#include <QPointer>

class KoFaceUnityView;
class KoVideosAreaV;

// What the classroom does for the video column (and its chat).
class KoVideosAreaVDelegate : public KoChatAreaViewDelegate
{
public:
    // Session type 0 the teacher's tile, 1 the student's; true: switched off.
    virtual void videoSwitch(KoVideosAreaV *, int, bool) {}
    virtual void audioSwitch(KoVideosAreaV *, int, bool) {}
};

// The classroom's right-hand column: the teacher's tile above the student's,
// each with its strip, and the chat below. The student's strip has the beauty
// toggle: switching it on announces it and lays the face-effect panel over
// the student's picture, shown while the mouse is over the picture.
//
// The presence, device-state and chat calls may come from any thread: they
// reach the views on the main thread, and are dropped once the column is gone.
class KoVideosAreaV : public KoFlippedView, public KoUserStateViewDelegate
{
    Q_OBJECT

public:
    static constexpr int kTileHeight = 255;
    static constexpr int kBoxHeight = 2 * kTileHeight;
    static constexpr int kPanelHeight = 128;
    // User codes of the state calls: 0 the teacher, any other the student.
    static constexpr int kTeacher = 0;
    static constexpr int kStudent = 1;

    using KoFlippedView::KoFlippedView;

    void setDelegate(KoVideosAreaVDelegate *delegate);
    void setAgoraUidList(const KoClassAgoraUidList &list);

    KoVideoContainer *remoteVideoContainer() const { return m_remoteVideoContainer; }
    KoVideoContainer *localVideoContainer() const { return m_localVideoContainer; }
    KoUserStateView *tecStateView() const;
    KoUserStateView *stuStateView() const;
    KoChatAreaView *chatAreaV() const { return m_chatAreaV; }
    QWidget *videoViewArea() const { return m_videoViewArea; }
    // The face-effect panel while the beauty toggle is on.
    KoFaceUnityView *faceView() const;

    void videoViewAreaUser(int user, bool online);
    void videoViewAreaUserVideoAndAudioState(int user, bool enabled);
    void receiveMessage(const KoMessageModel &message);
    // The teacher's strip: the anchor's name, online while an anchor is known.
    void updateRemoteUserState();
    void changeRemoteUserState(bool online);
    void changeVideoAudioBtnState(bool state);

    void userStateViewControlType(KoUserStateView *view, int type, bool state) override;
    void userStateViewFaceUnitySwitch(KoUserStateView *view, bool on) override;

protected:
    void setUpSubViews() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    KoUserStateView *stateViewOfUser(int user) const;

    KoDelegatePointer<KoVideosAreaVDelegate> m_delegate;
    KoClassAgoraUidList m_agoraUidList;
    QPointer<QWidget> m_videoViewArea;
    QPointer<KoVideoContainer> m_remoteVideoContainer;
    QPointer<KoVideoContainer> m_localVideoContainer;
    QPointer<QWidget> m_separator;
    QPointer<KoChatAreaView> m_chatAreaV;
    QPointer<QWidget> m_borderLine;
    QPointer<QWidget> m_faceView; // a KoFaceUnityView
};
