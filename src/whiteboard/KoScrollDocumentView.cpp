#include "whiteboard/KoScrollDocumentView.h"

#include "ui/BundleImage.h"
#include "whiteboard/KoPenCursor.h"
#include "whiteboard/KoPenModel.h"

std::optional<QSize> KoScrollDocumentView::cursorImageSize(const QString &name)
{
    const QIcon icon = BundleImage::imageNamed(name);
    if (icon.isNull())
        return std::nullopt;
    const QList<QSize> sizes = icon.availableSizes();
    if (!sizes.isEmpty())
        return sizes.first();
    const QSize size = icon.actualSize(QSize(256, 256));
    return size.isEmpty() ? std::nullopt : std::optional<QSize>(size);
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
        const QSize size = cursorImageSize(cursor.imageName).value_or(QSize(24, 24));
        m_currentCursor = QCursor(icon.pixmap(size), cursor.hotSpot.x(), cursor.hotSpot.y());
        break;
    }
    }
    setCursor(m_currentCursor);
}

void KoScrollDocumentView::resizeEvent(QResizeEvent *)
{
    for (QObject *child : children()) {
        if (child->isWidgetType())
            static_cast<QWidget *>(child)->setGeometry(rect());
    }
}
