/*
 * A web view that refuses drops and shows no context menu.
 */
#include "ui/KoWebViewBack.h"

KoWebViewBack::KoWebViewBack(QWidget *parent)
    : QWebEngineView(parent)
{
    setAcceptDrops(false);
    setContextMenuPolicy(Qt::NoContextMenu);
}
