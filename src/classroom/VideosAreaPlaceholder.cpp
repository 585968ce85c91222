#include "classroom/VideosAreaPlaceholder.h"

#include "classroom/ChannelCommands.h"
#include "courses/KoUserAgroaInfo.h"
#include "foundation/Threads.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

// Lays out a fixed-width column: two video containers, a state strip under each, a note, a chat
// log and an input field. Each tile's name, online flag and video flag live in m_tiles under
// kTeacher or kStudent. Every change ends in refreshStrip, which rewrites that strip's text. The
// per-user reports and incoming messages touch widgets only inside Threads::runOnMain. Typed lines
// are echoed into the log as the student's own before they are emitted as a chat command.
VideosAreaPlaceholder::VideosAreaPlaceholder(QWidget *parent)
    : AreaPlaceholder(QStringLiteral("视频栏与聊天尚未完成"), QColor(40, 44, 60), parent)
    , m_remoteVideoContainer(new QWidget(this))
    , m_localVideoContainer(new QWidget(this))
    , m_strips{new QLabel(this), new QLabel(this)}
    , m_chat(new QPlainTextEdit(this))
    , m_chatField(new QLineEdit(this))
{
    // Auto-fill with a dark window color makes the containers visible before any video view is
    // placed in them.
    for (QWidget *container : {m_remoteVideoContainer, m_localVideoContainer}) {
        container->setAutoFillBackground(true);
        QPalette colors = container->palette();
        colors.setColor(QPalette::Window, QColor(20, 22, 30));
        container->setPalette(colors);
    }
    m_remoteVideoContainer->setObjectName(QStringLiteral("remoteVideoContainer"));
    m_localVideoContainer->setObjectName(QStringLiteral("localVideoContainer"));
    for (QLabel *strip : m_strips) {
        strip->setTextFormat(Qt::PlainText);
        strip->setContentsMargins(8, 0, 8, 0);
    }
    m_chat->setReadOnly(true);
    m_chatField->setPlaceholderText(QStringLiteral("输入聊天内容，回车发送"));
    m_chatField->setObjectName(QStringLiteral("chatField"));
    connect(m_chatField, &QLineEdit::returnPressed, this, &VideosAreaPlaceholder::sendChatLine);
    // The student tile is named 我 until setAgoraUidList supplies a name, and both strips get their
    // text at once.
    m_tiles[kStudent].name = QStringLiteral("我");
    refreshStrip(kTeacher);
    refreshStrip(kStudent);
}

void VideosAreaPlaceholder::setAgoraUidList(const KoClassAgoraUidList &list)
{
    m_list = list;
    m_tiles[kStudent].name = list.stuUserName().isEmpty() ? QStringLiteral("我") : list.stuUserName();
    refreshStrip(kStudent);
}

void VideosAreaPlaceholder::updateRemoteUserState()
{
    KoUserAgroaInfo &room = KoUserAgroaInfo::shareRole();
    const QString anchor = room.currentAnchorName();
    // The current anchor's name wins; the teacher's name from the uid list is used only when no
    // anchor name is known.
    m_tiles[kTeacher].name = anchor.isEmpty() ? m_list.teaUserName() : anchor;
    m_tiles[kTeacher].online = room.isTeacherInClassRoom();
    refreshStrip(kTeacher);
}

void VideosAreaPlaceholder::videoViewAreaUser(int user, int state)
{
    Threads::runOnMain(this, [this, user, state] {
        // Other user indexes are dropped, since only these two have strips.
        if (user != kTeacher && user != kStudent)
            return;
        // Any nonzero state counts as online.
        m_tiles[user].online = state != 0;
        refreshStrip(user);
    });
}

void VideosAreaPlaceholder::videoViewAreaUserVideoAndAudioState(int user, int state)
{
    Threads::runOnMain(this, [this, user, state] {
        if (user != kTeacher && user != kStudent)
            return;
        m_tiles[user].video = state != 0;
        refreshStrip(user);
    });
}

void VideosAreaPlaceholder::receiveMessage(const KoMessageModel &message)
{
    Threads::runOnMain(this, [this, message] {
        // A line whose role has no name is labeled 旁听.
        const QString name = message.roleName().isEmpty() ? QStringLiteral("旁听") : message.roleName();
        const QString line = name + QStringLiteral("：") + message.msg();
        m_chatLines.append(line);
        m_chat->appendPlainText(line);
    });
}

QString VideosAreaPlaceholder::stateText(int user) const
{
    const Tile &tile = m_tiles[user];
    return QStringLiteral("%1  %2  %3")
        .arg(tile.name, tile.online ? QStringLiteral("在线") : QStringLiteral("离线"),
             tile.video ? QStringLiteral("视频开") : QStringLiteral("视频关"));
}

void VideosAreaPlaceholder::refreshStrip(int user)
{
    m_strips[user]->setText(stateText(user));
}

void VideosAreaPlaceholder::sendChatLine()
{
    const QString text = m_chatField->text();
    // Blank or whitespace-only input is ignored and stays in the field; otherwise the field is
    // cleared and the untrimmed text goes out.
    if (text.trimmed().isEmpty())
        return;
    m_chatField->clear();
    // The own line goes through receiveMessage, so it reaches the log by the same path as incoming
    // lines.
    receiveMessage(KoMessageModel::messageModelWithMsgType(KoUserAgroaInfo::kStudentRole, text));
    emit sendMessage(ChannelCommands::chat(text, KoUserAgroaInfo::shareRole().timeStampNUM()));
}

void VideosAreaPlaceholder::resizeEvent(QResizeEvent *)
{
    int y = 0;
    m_remoteVideoContainer->setGeometry(0, y, kTileWidth, kTileHeight);
    y += kTileHeight;
    m_strips[kTeacher]->setGeometry(0, y, kTileWidth, kStripHeight);
    y += kStripHeight;
    m_localVideoContainer->setGeometry(0, y, kTileWidth, kTileHeight);
    y += kTileHeight;
    m_strips[kStudent]->setGeometry(0, y, kTileWidth, kStripHeight);
    y += kStripHeight;
    noteLabel()->setGeometry(0, y, kTileWidth, 24);
    y += 24;
    const int fieldHeight = 32;
    // The log fills from y to 8 px above the field. Example: y 400 and height 600 give 600 - 400 -
    // 32 - 16 = 152. A window too short clamps it to 0.
    m_chat->setGeometry(8, y, kTileWidth - 16, std::max(0, height() - y - fieldHeight - 16));
    m_chatField->setGeometry(8, height() - fieldHeight - 8, kTileWidth - 16, fieldHeight);
}
