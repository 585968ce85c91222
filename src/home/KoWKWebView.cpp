#include "home/KoWKWebView.h"

#include "home/CourseListPage.h"

#include <QChildEvent>

KoWKWebView::KoWKWebView(const QUrl &trustedOrigin, QWidget *parent)
    : QWebEngineView(parent)
    , m_page(new CourseListPage(trustedOrigin, this))
{
    setPage(m_page);
    setAcceptDrops(false);
    setContextMenuPolicy(Qt::NoContextMenu);
}

bool KoWKWebView::event(QEvent *event)
{
    // The engine draws the page in a child widget of its own that takes drops
    // by default; drags over the page go to the views behind it instead.
    if (event->type() == QEvent::ChildPolished) {
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            child->setAcceptDrops(false);
    }
    return QWebEngineView::event(event);
}

void KoWKWebView::evaluateJavaScript(const QString &script)
{
    m_page->runJavaScript(script);
}
