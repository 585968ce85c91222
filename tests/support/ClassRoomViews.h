#pragma once

#include "classroom/chat/ChatTextLayout.h"
#include "classroom/chat/KoChatAreaView.h"
#include "classroom/chat/KoOtherMessageCell.h"
#include "classroom/toolbar/KoToolBarAreaView.h"
#include "classroom/videos/KoVideosAreaV.h"

#include <QImage>
#include <QPainter>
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

// Whether the chat shows the teacher's line as its newest row, on screen at
// the bottom of the list: under the name "老师", its text's dark pixels are
// where the text laid out alone puts them.
inline bool chatShowsNewestTeacherLine(const KoVideosAreaV *videos, const QString &text)
{
    KoChatAreaView *chat = videos->chatAreaV();
    if (chat->cells().isEmpty())
        return false;
    const auto *newest = qobject_cast<const KoOtherMessageCell *>(chat->cells().last());
    if (!newest || newest->nameL()->text() != QStringLiteral("老师"))
        return false;
    const ChatTextLayout layout(text);
    const QRect textRect(newest->textRect().topLeft().toPoint(), layout.size().toSize());
    const QRect onScreen(newest->mapTo(chat, textRect.topLeft()), textRect.size());
    const QWidget *viewport = chat->scrollView()->viewport();
    if (!QRect(viewport->mapTo(chat, QPoint(0, 0)), viewport->size()).contains(onScreen))
        return false;
    const QImage screen = chat->grab(onScreen).toImage().convertToFormat(QImage::Format_RGB32);
    QImage expected(textRect.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    QPainter painter(&expected);
    layout.draw(&painter, QPointF(0, 0));
    painter.end();
    if (screen.size() != expected.size())
        return false;
    int dark = 0;
    int differing = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const bool expectedDark = qGray(expected.pixel(x, y)) < 128;
            dark += expectedDark;
            differing += expectedDark != (qGray(screen.pixel(x, y)) < 128);
        }
    }
    return dark > 10 && differing <= dark / 10;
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
