/*
 * Sets both the scroll area and its viewport to paint no background, removes the frame, and turns
 * the horizontal scroller off so content scrolls only vertically.
 */
#include "about/KoClearScrollView.h"

KoClearScrollView::KoClearScrollView(QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    viewport()->setStyleSheet(QStringLiteral("background: transparent;"));
}
