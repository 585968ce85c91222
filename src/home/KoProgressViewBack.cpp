/*
 * Accepts press, release and double-click events so that Qt does not pass them on to the widgets
 * beneath.
 */
#include "home/KoProgressViewBack.h"

#include <QMouseEvent>

KoProgressViewBack::KoProgressViewBack(QWidget *parent)
    : QWidget(parent)
{
}

void KoProgressViewBack::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void KoProgressViewBack::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void KoProgressViewBack::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}
