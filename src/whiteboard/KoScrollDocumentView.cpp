/*
 * Turns the shared pen's state into a Qt cursor through KoPenCursor, using the declared sizes of
 * resource pictures to decide whether a picture exists. On resize it keeps every child widget
 * filling the view.
 */
#include "whiteboard/KoScrollDocumentView.h"

#include "ui/BundleImage.h"
#include "whiteboard/KoPenCursor.h"
#include "whiteboard/KoPenModel.h"

#include <QImageReader>

// The picture's own size, as its file declares it (a vector picture scales to
// any size, so the icon cannot tell).
std::optional<QSize> KoScrollDocumentView::cursorImageSize(const QString &name)
{
    // SVG is tried before PNG, and the first with a valid, non-empty declared size wins; a name
    // with neither yields nothing.
    for (const char *suffix : {".svg", ".png"}) {
        const QSize size = QImageReader(QStringLiteral(":/images/") + name + QLatin1String(suffix)).size();
        if (size.isValid() && !size.isEmpty())
            return size;
    }
    return std::nullopt;
}

void KoScrollDocumentView::updateCursorImage()
{
    const KoPenCursor cursor = KoPenCursor::cursorFor(KoPenModel::sharePen(), &KoScrollDocumentView::cursorImageSize);
    switch (cursor.shape) {
    case KoPenCursor::Shape::Arrow:
        m_currentCursor = QCursor(Qt::ArrowCursor);
        break;
    case KoPenCursor::Shape::Crosshair:
        m_currentCursor = QCursor(Qt::CrossCursor);
        break;
    case KoPenCursor::Shape::Image: {
        const QIcon icon = BundleImage::imageNamed(cursor.imageName);
        // cursorFor returned Image only because this lookup found a size, so the 24 by 24 fallback
        // applies only if the lookup now fails.
        const QSize size = cursorImageSize(cursor.imageName).value_or(QSize(24, 24));
        // The hot spot is in the picture's own pixels, which matches a pixmap of that same size.
        m_currentCursor = QCursor(icon.pixmap(size), cursor.hotSpot.x(), cursor.hotSpot.y());
        break;
    }
    }
    // The cursor is kept in m_currentCursor so currentCursor() returns what is shown.
    setCursor(m_currentCursor);
}

void KoScrollDocumentView::resizeEvent(QResizeEvent *)
{
    // Each widget child, the page picture and the canvas among them, is given the view's whole
    // rectangle; non-widget children are skipped.
    for (QObject *child : children()) {
        if (child->isWidgetType())
            static_cast<QWidget *>(child)->setGeometry(rect());
    }
}
