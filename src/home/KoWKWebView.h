#pragma once

#include <QWebEngineView>

class CourseListPage;

// The web view of the course-list page. It takes no dropped files or text
// (the page has a drop target of its own, added on the page's request).
class KoWKWebView : public QWebEngineView
{
    Q_OBJECT
public:
    KoWKWebView(const QUrl &trustedOrigin, QWidget *parent = nullptr);
    CourseListPage *coursePage() const { return m_page; }
    // Runs a page function; its result and any error are ignored.
    void evaluateJavaScript(const QString &script);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CourseListPage *m_page;
};
