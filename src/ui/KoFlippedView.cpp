/*
 * Builds the base composite view. Construction sets the frame and the white background, the
 * creation hook builds the subviews, and each show checks that creation actually ran.
 */
#include "ui/KoFlippedView.h"

#include "ui/BackgroundColor.h"
#include "ui/ViewLayout.h"

KoFlippedView::KoFlippedView(QWidget *parent)
    : KoFlippedView(QRectF(), parent)
{
}

KoFlippedView::KoFlippedView(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    ViewLayout::setFrame(this, frame);
    BackgroundColor::setBackgroundColor(this, Qt::white);
}

void KoFlippedView::updatePartOfSubViewsUserInteractionState(bool) {}

void KoFlippedView::setUpSubViews() {}

void KoFlippedView::didCreate()
{
    setUpSubViews();
}

void KoFlippedView::showEvent(QShowEvent *event)
{
    // The meta-object's class name names the view in the report, so the message says which kind of
    // view was made with plain new.
    warnIfNotCreated(metaObject()->className());
    QWidget::showEvent(event);
}
