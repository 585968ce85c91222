#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The lesson's command channel: the envelope every command travels in, the
// codes and message identifiers, and the commands the classroom builds itself.
// Pure functions; the clock values come from the caller.
namespace ChannelCommands {

// Codes ("methodtype").
inline const QString kChat = QStringLiteral("IM");
inline const QString kClearBoard = QStringLiteral("08");
inline const QString kPageFlip = QStringLiteral("10");
inline const QString kRoomState = QStringLiteral("14");
inline const QString kGrantPen = QStringLiteral("15");
inline const QString kWithdrawPen = QStringLiteral("16");
inline const QString kApplyBroadcast = QStringLiteral("18");
inline const QString kDelay = QStringLiteral("21");
inline const QString kLessonStart = QStringLiteral("23");
inline const QString kStopRecord = QStringLiteral("24");
inline const QString kClock = QStringLiteral("25");
inline const QString kAnchor = QStringLiteral("26");
inline const QString kChunk = QStringLiteral("28");
inline const QString kScrollPosition = QStringLiteral("35");

// Message identifiers of the sends.
inline const QString kChannelMessageId = QStringLiteral("self_channel_message");
inline const QString kFlipPageMessageId = QStringLiteral("Flip_page_message");
inline const QString kRoomInitializationMessageId = QStringLiteral("Room_Initialization_message");
inline const QString kStopRecordMessageId = QStringLiteral("StopRecord_channel_message");

// {"methodtype": code, "methodparam": param, "scaling": ""} as compact text.
QString envelope(const QString &methodType, const QString &methodParam);
// The same with a parameter that is not a text (the "18" clock number).
QString envelope(const QString &methodType, const QJsonValue &methodParam);
// The envelope with the compact text of the parameter object.
QString envelope(const QString &methodType, const QJsonObject &methodParam);

// "08": clear the board.
QString clearBoard(qint64 clock);
// "18": ask to become the anchor; the clock goes as a number.
QString applyBroadcast(qint64 clock);
// "27": lock or unlock the desktop ({"filterhook": locked}).
QString lockDesk(bool locked);
// "15" (granted) or "16" (withdrawn) with an empty parameter.
QString penGrant(bool granted);
// "IM": a chat line of the student.
QString chat(const QString &msg, qint64 clock);

// What a scroll view shows when a live scroll of it ends.
struct ScrollGeometry
{
    double visibleY = 0;      // the visible rectangle's top
    double visibleHeight = 0; // the visible rectangle's height
    double documentHeight = 0;
};
// The "35" values: pos is the visible top (0 when above the document), or max
// (document height - visible height) when the bottom is shown.
struct ScrollPosition
{
    qint64 pos = 0;
    qint64 max = 0;
};
ScrollPosition scrollPosition(const ScrollGeometry &geometry);
// "35": the scroll position for the teacher's side.
QString scrollPositionCommand(const ScrollPosition &position);

// A received chat line: its role and text; none when "msg" is missing or empty.
struct ChatLine
{
    qint64 role = 0;
    QString msg;
};
std::optional<ChatLine> chatLine(const QString &methodParam);

// A received anchor command's user id and role.
struct Anchor
{
    quint64 uid = 0;
    qint64 role = 0;
};
Anchor anchor(const QString &methodParam);

// A received clock command's "duration"; none when missing or JSON null.
std::optional<qint64> clockDuration(const QString &methodParam);

// Parses a JSON text into an object; none when it is not a JSON object.
std::optional<QJsonObject> parseObject(const QString &text);

} // namespace ChannelCommands
