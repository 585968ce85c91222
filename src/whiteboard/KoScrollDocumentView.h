#pragma once

#include "ui/KoFlippedView.h"

#include <QCursor>
#include <QSize>

#include <optional>

// The courseware area's document: it holds the page picture and the canvas,
// both as large as itself, and shows the drawing cursor of the pen state.
class KoScrollDocumentView : public KoFlippedView
{
    Q_OBJECT

public:
    using KoFlippedView::KoFlippedView;

    // Builds the cursor for the pen state now and shows it.
    void updateCursorImage();
    const QCursor &currentCursor() const { return m_currentCursor; }

    // The size of one of our cursor pictures, none when there is no such picture.
    static std::optional<QSize> cursorImageSize(const QString &name);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCursor m_currentCursor;
};
