/*
 * Sets up a QTextEdit as a frameless, transparent plain-text editor whose text is inset only on
 * the left and right by kLineFragmentPadding. It reports the laid-out size and where the text sits
 * in the parent, and paints a dashed red border over the viewport after the text.
 */
#include "whiteboard/KoNoteTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextFrame>

KoNoteTextView::KoNoteTextView(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::NoWrap);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Viewport and document margins are zeroed, so the root frame's side margins are the only
    // inset. The layout width is then the longest line plus twice the padding; for example, a
    // 100-pixel line gives 120.
    setViewportMargins(0, 0, 0, 0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QPalette colors = palette();
    // A transparent base with auto-fill off on both the widget and its viewport lets whatever lies
    // under the editor show through.
    colors.setColor(QPalette::Base, Qt::transparent);
    setPalette(colors);
    document()->setDocumentMargin(0);
    QTextFrameFormat root = document()->rootFrame()->frameFormat();
    root.setLeftMargin(kLineFragmentPadding);
    root.setRightMargin(kLineFragmentPadding);
    root.setTopMargin(0);
    root.setBottomMargin(0);
    document()->rootFrame()->setFrameFormat(root);
    setFocusPolicy(Qt::StrongFocus);
}

QSizeF KoNoteTextView::currentContentSize() const
{
    // Without wrapping the layout is as wide as the longest line, margins
    // included.
    return document()->documentLayout()->documentSize();
}

QRectF KoNoteTextView::textBoundary() const
{
    // Only x moves in, by the left padding. The size still includes both paddings because it comes
    // from currentContentSize.
    return QRectF(QPointF(geometry().x() + kLineFragmentPadding, geometry().y()), currentContentSize());
}

void KoNoteTextView::paintEvent(QPaintEvent *event)
{
    // The text is painted first, so the border is drawn over it.
    QTextEdit::paintEvent(event);
    QPainter painter(viewport());
    QPen border(Qt::red);
    border.setWidthF(1);
    border.setDashPattern({3, 3});
    border.setDashOffset(0);
    painter.setPen(border);
    painter.setClipRect(viewport()->rect());
    // Pulling each edge in by half a pixel centres the 1-pixel line on whole pixels, so it stays
    // sharp and inside the clip.
    painter.drawRect(QRectF(viewport()->rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
