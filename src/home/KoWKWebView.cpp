#include "home/KoWKWebView.h"

#include "home/CourseListPage.h"

#include <QChildEvent>
#include <QKeyEvent>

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
    // The engine draws the page in a child widget of its own that takes the
    // input and, by default, drops: drags over the page go to the views behind
    // it instead, and its clicks and key presses mark what the student started.
    if (event->type() == QEvent::ChildPolished) {
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child())) {
            child->setAcceptDrops(false);
            child->removeEventFilter(this);
            child->installEventFilter(this);
        }
    }
    return QWebEngineView::event(event);
}

bool KoWKWebView::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        m_page->noteUserGesture();
        break;
    case QEvent::KeyPress:
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            m_page->noteUserGesture();
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return QWebEngineView::eventFilter(watched, event);
}

void KoWKWebView::evaluateJavaScript(const QString &script)
{
    m_page->runJavaScript(script);
}
