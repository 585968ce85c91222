#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The long commands of the lesson's channel as a teacher's client sends and
// reads them: chunk commands ("28") whose pieces join to the whole command.
namespace ChunkedCommands {

// The command as chunk commands of at most `units` UTF-16 units each (never
// cutting a surrogate pair), serials from 0, the last one marked.
QStringList cut(const QString &command, int units);

// Joins the pieces each sender sends; other messages pass as they are.
class Joiner
{
public:
    // The whole command once a message completes one, else nothing.
    std::optional<QString> take(const QString &sender, const QString &message);

private:
    QHash<QString, QString> m_buffers;
};

} // namespace ChunkedCommands
