/*
 * Keeps one log file open at a time. creatLogFileWithName picks and opens it, writeText appends
 * lines to it, and the shared manager lives under the application's local data folder.
 */
#include "foundation/KoLogManager.h"

#include <QDir>
#include <QStandardPaths>

KoLogManager &KoLogManager::shareManager()
{
    static KoLogManager manager(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                                QStringLiteral("/logs"));
    return manager;
}

KoLogManager::KoLogManager(const QString &folder)
    : m_folder(folder)
{
}

void KoLogManager::creatLogFileWithName(qint64 number)
{
    const QString path = m_folder + QLatin1Char('/') + QString::number(number) + QStringLiteral("-Stu.txt");
    // The path is recorded even when the open below fails, so filepath can name a file that
    // hasOpenFile reports as not open.
    m_filepath = path;
    if (m_fileHandle && m_fileHandle->fileName() == path && m_fileHandle->isOpen())
        return;
    QDir().mkpath(m_folder);
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) {
        qWarning("KoLogManager: cannot open %s", qPrintable(path));
        // A failed open also drops the previous file, which closes it.
        m_fileHandle.reset();
        return;
    }
    m_fileHandle = std::move(file);
}

void KoLogManager::writeText(const QString &text)
{
    if (!hasOpenFile())
        return;
    m_fileHandle->seek(m_fileHandle->size());
    m_fileHandle->write((text + QLatin1Char('\n')).toUtf8());
    // Flushed after every line, so the text reaches the file without waiting for close.
    m_fileHandle->flush();
}
