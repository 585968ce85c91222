#pragma once

#include "classroom/chat/KoChatAreaView.h"
#include "classroom/toolbar/KoToolBarAreaView.h"
#include "classroom/videos/KoVideosAreaV.h"

#include <QPlainTextEdit>
#include <QStringList>
#include <QTest>

// What the classroom's views show, read the way the student sees them.
namespace ClassRoomViews {

// The chat's lines as "<role name>：<text>", oldest first.
inline QStringList chatLines(const KoVideosAreaV *videos)
{
    QStringList lines;
    for (const KoMessageModel &message : videos->chatAreaV()->messages())
        lines << message.roleName() + QStringLiteral("：") + message.msg();
    return lines;
}

// Types the line into the chat's input box and presses Return.
inline void sendChatLine(KoVideosAreaV *videos, const QString &line)
{
    QPlainTextEdit *input = videos->chatAreaV()->chatToolBar()->textView();
    input->setPlainText(line);
    QTest::keyClick(input, Qt::Key_Return);
}

// The strip's text of the user (0 the teacher, 1 the student).
inline QString stripText(const KoVideosAreaV *videos, int user)
{
    const KoUserStateView *strip = user == KoVideosAreaV::kTeacher ? videos->tecStateView() : videos->stuStateView();
    return strip->userNameL()->text();
}

// Whether the strip shows the camera and microphone as working.
inline bool stripShowsDevices(const KoVideosAreaV *videos, int user)
{
    const KoUserStateView *strip = user == KoVideosAreaV::kTeacher ? videos->tecStateView() : videos->stuStateView();
    return strip->cameraImageName() == QStringLiteral("camera_enabled_normal");
}

// Whether the drawing tools take clicks (the teacher granted the pen).
inline bool toolsEnabled(const KoToolBarAreaView *toolBar)
{
    return toolBar->toolButtons().first()->isEnabled();
}

} // namespace ClassRoomViews
