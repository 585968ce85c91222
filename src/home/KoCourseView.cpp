/*
 * A drop target widget: each drag over it is accepted as a copy, and leaving or dropping hides it.
 * A drop hands the local file paths in its MIME data to the upload block, which is called only
 * when there is at least one.
 */
#include "home/KoCourseView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

KoCourseView::KoCourseView(QWidget *parent)
    : QWidget(parent)
{
    setAcceptDrops(true);
}

void KoCourseView::performDragOperation(const QMimeData *data)
{
    // A null payload or a colour drop does nothing.
    if (!data || data->hasColor())
        return;
    QStringList paths;
    for (const QUrl &url : data->urls()) {
        // Web and other non-local URLs are skipped; a drop of only those never reaches the block.
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    if (!paths.isEmpty() && m_upLoadFile)
        m_upLoadFile(paths);
}

void KoCourseView::dragEnterEvent(QDragEnterEvent *event)
{
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void KoCourseView::dragMoveEvent(QDragMoveEvent *event)
{
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void KoCourseView::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->accept();
    hide();
}

void KoCourseView::dropEvent(QDropEvent *event)
{
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // Hidden before the block runs, so the page is uncovered again whatever the block does.
    hide();
    performDragOperation(event->mimeData());
}
