#pragma once

#include <QString>

// One chat line and the role of its sender (the role numbers of the room
// state); the own lines have role 1.
class KoMessageModel
{
public:
    static KoMessageModel messageModelWithMsgType(qint64 roleType, const QString &msg);

    qint64 roleType() const { return m_roleType; }
    const QString &msg() const { return m_msg; }
    // "老师", "我", "教学监课", "课程顾问", "班主任"; empty for other roles.
    QString roleName() const;
    bool isOwn() const { return m_roleType == 1; }

private:
    qint64 m_roleType = 0;
    QString m_msg;
};
