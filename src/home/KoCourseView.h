#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

// The invisible drop target laid over the course-list page while a drag is
// over the page: files dropped on it are handed to its upload block. It
// accepts any drag as a copy, and goes away when the drag leaves it or drops.
class KoCourseView : public QWidget
{
    Q_OBJECT

public:
    using UpLoadFileBlock = std::function<void(const QStringList &paths)>;

    explicit KoCourseView(QWidget *parent = nullptr);

    UpLoadFileBlock upLoadFile() const { return m_upLoadFile; }
    void setUpLoadFile(UpLoadFileBlock block) { m_upLoadFile = std::move(block); }

    // What a drop with these contents does: a colour is read and ignored;
    // otherwise the local file paths, when there are any, go to the upload
    // block.
    void performDragOperation(const class QMimeData *data);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    UpLoadFileBlock m_upLoadFile;
};
