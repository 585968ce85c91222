#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

struct Courseware;

// Courseware answers and page pictures: every page is a PNG drawn here,
// showing the courseware's name and the page number.
namespace CoursewareLibrary {

inline constexpr int kPageWidth = 1280;
inline constexpr int kPageHeight = 720;

QJsonObject infoJson(const Courseware &courseware);
// The page list; image addresses point at this service (base: scheme, host, port).
QJsonArray pagesJson(const Courseware &courseware, const QUrl &base);
// Page number 1..pageCount as PNG bytes; empty for a page that does not exist.
QByteArray renderPage(const Courseware &courseware, int pageNumber);

} // namespace CoursewareLibrary
