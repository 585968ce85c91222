#pragma once

#include "TestSupport.h"

#include <QWebEnginePage>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// The engine answers a script or a request for the page's text later, and
// answers each one still open when the page goes, with an empty value. The
// answer is kept in state of its own: one that comes after the wait (at a
// time-out, or when the page goes at the test's end) writes to nothing that
// has gone, as an answer written to the caller's stack would.

// Runs a script in the page and waits for its result.
inline QVariant runInPage(QWebEnginePage *page, const QString &script, int timeoutMs = kWebTimeoutMs)
{
    auto answer = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(script, [answer](const QVariant &value) { *answer = value; });
    if (!waitUntil([&answer] { return answer->has_value(); }, timeoutMs))
        ADD_FAILURE() << "the page did not answer " << script.toStdString();
    return answer->value_or(QVariant());
}

// The page's text as shown, once the engine answers.
inline QString pageText(QWebEnginePage *page, int timeoutMs = kWebTimeoutMs)
{
    auto answer = std::make_shared<std::optional<QString>>();
    page->toPlainText([answer](const QString &text) { *answer = text; });
    if (!waitUntil([&answer] { return answer->has_value(); }, timeoutMs))
        ADD_FAILURE() << "the page did not give its text";
    return answer->value_or(QString());
}
