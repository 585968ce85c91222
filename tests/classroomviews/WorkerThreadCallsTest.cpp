#include "TestSupport.h"

#include "classroom/VideoSession.h"
#include "classroom/videos/KoVideosAreaV.h"
#include "courses/KoUserAgroaInfo.h"

#include <QTest>

#include <gtest/gtest.h>

#include <thread>

// The video column's presence, device, chat and anchor calls and a session's
// mute arrive on the signaling thread: they change the views on the main
// thread only, and a call that arrives after the column is gone is dropped.
TEST(WorkerThreadCalls, ReachTheViewsOnTheMainThread)
{
    KoUserAgroaInfo room;
    KoUserAgroaInfo::setSharedForTests(&room);
    KoClassAgoraUidList list;
    list.teaUser = {100001, QStringLiteral("王老师")};
    room.setAgroaUidList(list);
    room.markAnchorWithUid(100001, KoUserAgroaInfo::kTeacherRole);
    auto *column = create<KoVideosAreaV>();
    column->resize(300, 840);
    VideoSession session(100001);
    column->remoteVideoContainer()->addVideoView(session.hostingView());
    column->show();

    std::thread worker([&] {
        column->videoViewAreaUser(KoVideosAreaV::kStudent, true);
        column->videoViewAreaUserVideoAndAudioState(KoVideosAreaV::kTeacher, true);
        column->receiveMessage(KoMessageModel::messageModelWithMsgType(0, QStringLiteral("同学好")));
        column->updateRemoteUserState();
        session.setVideoMute(true);
    });
    worker.join();
    // Nothing changed on the worker.
    EXPECT_TRUE(column->chatAreaV()->messages().isEmpty());
    EXPECT_TRUE(session.hostingView()->isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(column->stuStateView()->userNameL()->text(), QStringLiteral("学生：（在线）"));
    EXPECT_EQ(column->tecStateView()->cameraImageName(), QStringLiteral("camera_enabled_normal"));
    EXPECT_TRUE(waitUntil([&] { return column->chatAreaV()->messages().size() == 1; }));
    EXPECT_EQ(column->tecStateView()->userNameL()->text(), QStringLiteral("老师：王老师（在线）"));
    EXPECT_TRUE(session.hostingView()->isHidden());
    EXPECT_TRUE(session.isVideoMuted());

    std::thread late([&] {
        column->receiveMessage(KoMessageModel::messageModelWithMsgType(0, QStringLiteral("迟到")));
        column->updateRemoteUserState();
    });
    late.join();
    delete column;
    QCoreApplication::processEvents(); // the queued calls find no column
    KoUserAgroaInfo::setSharedForTests(nullptr);
}
