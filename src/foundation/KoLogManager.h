#pragma once

#include <QFile>
#include <QString>

#include <memory>

// An append-only text log in the user's data folder. Nothing writes to it yet.
class KoLogManager
{
public:
    static KoLogManager &shareManager();

    // A log kept in the folder (made when missing).
    explicit KoLogManager(const QString &folder);

    // Chooses the file "<number>-Stu.txt" in the log folder. A missing file is
    // created; an existing one is opened too, and later texts go after what it
    // holds. Choosing the open file again keeps it as it is.
    void creatLogFileWithName(qint64 number);
    // Appends the text and a line feed (UTF-8). Without a file, nothing.
    void writeText(const QString &text);

    QString filepath() const { return m_filepath; }
    bool hasOpenFile() const { return m_fileHandle && m_fileHandle->isOpen(); }

private:
    QString m_folder;
    QString m_filepath;
    std::unique_ptr<QFile> m_fileHandle;
};
