#pragma once

#include <QUrl>

#include <functional>

// The one way the program opens an address outside itself (the web site, an
// installer or file download) in the desktop's default browser. Tests replace
// the handler to record the addresses instead.
namespace UrlOpener {

using Handler = std::function<bool(const QUrl &url)>;

// Opens an http or https address; any other address is refused (false), so
// an address that reaches here from outside cannot start a local program
// through a scheme handler.
bool open(const QUrl &url);

// Replaces how addresses are opened; an empty handler restores the browser.
void setHandler(Handler handler);

} // namespace UrlOpener
