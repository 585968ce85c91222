#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

// Keeps the program to one running copy per user. The first copy listens on a
// local socket; a later copy finds it there, asks it to come forward and ends.
class SingleInstanceGuard : public QObject
{
    Q_OBJECT

public:
    // A socket in the user's runtime folder, so that each user has a copy of his own.
    static QString defaultServerName();

    explicit SingleInstanceGuard(QString serverName, QObject *parent = nullptr);

    // True: this is the running copy (or the socket could not be set up, in
    // which case the program runs unguarded). False: another copy answered and
    // was asked to come forward.
    bool becomePrimary();

signals:
    // A later copy asked this one to come forward.
    void reopenRequested();

private:
    bool askRunningCopyToReopen();
    void readRequest();

    QString m_serverName;
    QLocalServer m_server;
};
