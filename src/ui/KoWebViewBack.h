#pragma once

#include <QWebEngineView>

// A web view for the application's own pages (the loading page, the terms
// page). It takes no dropped files or text.
class KoWebViewBack : public QWebEngineView
{
    Q_OBJECT
public:
    explicit KoWebViewBack(QWidget *parent = nullptr);
};
