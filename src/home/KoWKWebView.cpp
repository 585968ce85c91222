#include "home/KoWKWebView.h"

#include "home/CourseListPage.h"

KoWKWebView::KoWKWebView(const QUrl &trustedOrigin, QWidget *parent)
    : QWebEngineView(parent)
    , m_page(new CourseListPage(trustedOrigin, this))
{
    setPage(m_page);
    setAcceptDrops(false);
    setContextMenuPolicy(Qt::NoContextMenu);
}

void KoWKWebView::evaluateJavaScript(const QString &script)
{
    m_page->runJavaScript(script);
}
