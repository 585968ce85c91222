#pragma once

#include <QSizeF>
#include <QString>

// One chat line and the role of its sender (the role numbers of the room
// state); the own lines have role 1. Made and measured on any thread.
class KoMessageModel
{
public:
    static inline const QString kMeIdentifier = QStringLiteral("MeMessageColumnIdentifier");
    static inline const QString kOtherIdentifier = QStringLiteral("OtherMessageColumnIdentifier");

    // What became of an own line: sent (no answer that it failed), handed
    // to a connection that was lost before the service acknowledged it (it
    // may not have arrived), or given up before it went out (not delivered).
    enum class Delivery { Sent, Unconfirmed, Undelivered };

    static KoMessageModel messageModelWithMsgType(qint64 roleType, const QString &msg);

    qint64 roleType() const { return m_roleType; }
    // An own line's number among the lines the student sent (0: not sent
    // from this chat), and what became of it.
    qint64 sentLine() const { return m_sentLine; }
    void setSentLine(qint64 line) { m_sentLine = line; }
    Delivery delivery() const { return m_delivery; }
    void setDelivery(Delivery delivery) { m_delivery = delivery; }
    const QString &msg() const { return m_msg; }
    // "老师", "我", "教学监课", "课程顾问", "班主任"; empty for other roles.
    QString roleName() const;
    bool isOwn() const { return m_roleType == 1; }
    // Picks the row kind: the own one for role 1, the other one else.
    const QString &identifier() const { return isOwn() ? kMeIdentifier : kOtherIdentifier; }

    // The text's laid-out size, once measured (zero before).
    QSizeF msgSize() const { return m_msgSize; }
    // Stores the size and the row height that follows from it.
    void setMsgSize(const QSizeF &size);
    // The row's height: 25 (own) or 37 (other) above the text, the text's
    // height + 10 (29 for no text), and 10 below.
    double cellHeight() const { return m_cellHeight; }

private:
    qint64 m_roleType = 0;
    QString m_msg;
    qint64 m_sentLine = 0;
    Delivery m_delivery = Delivery::Sent;
    QSizeF m_msgSize;
    double m_cellHeight = 0;
};
