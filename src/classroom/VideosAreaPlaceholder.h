#pragma once

#include "classroom/AreaPlaceholder.h"
#include "classroom/KoMessageModel.h"
#include "courses/KoClassAgoraUidList.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

// Stands in for the video column: the teacher's and the student's 300 x 225
// tiles with a state line each, and the chat as plain text with an input line.
class VideosAreaPlaceholder : public AreaPlaceholder
{
    Q_OBJECT

public:
    static constexpr int kTileWidth = 300;
    static constexpr int kTileHeight = 225;
    static constexpr int kStripHeight = 30;
    // Users of the state calls.
    static constexpr int kTeacher = 0;
    static constexpr int kStudent = 1;

    explicit VideosAreaPlaceholder(QWidget *parent = nullptr);

    QWidget *remoteVideoContainer() const { return m_remoteVideoContainer; }
    QWidget *localVideoContainer() const { return m_localVideoContainer; }
    void setAgoraUidList(const KoClassAgoraUidList &list);
    // The teacher tile's name and presence from the room state (main thread).
    void updateRemoteUserState();
    // Online (1) or offline (0); from any thread.
    void videoViewAreaUser(int user, int state);
    // Picture on (1) or off (0); from any thread.
    void videoViewAreaUserVideoAndAudioState(int user, int state);
    // Shows a chat line; from any thread.
    void receiveMessage(const KoMessageModel &message);

    QStringList chatLines() const { return m_chatLines; }
    QLineEdit *chatField() const { return m_chatField; }
    QString stateText(int user) const;

signals:
    // The student sent a chat line: the chat command to relay.
    void sendMessage(const QString &command);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Tile
    {
        QString name;
        bool online = false;
        bool video = false;
    };
    void refreshStrip(int user);
    void sendChatLine();

    QWidget *m_remoteVideoContainer;
    QWidget *m_localVideoContainer;
    QLabel *m_strips[2];
    Tile m_tiles[2];
    QPlainTextEdit *m_chat;
    QLineEdit *m_chatField;
    QStringList m_chatLines;
    KoClassAgoraUidList m_list;
};
