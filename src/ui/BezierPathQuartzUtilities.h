#pragma once

#include <QPainterPath>

#include <optional>

// Converts a drawing path into a closed path of plain elements (the login
// spinner and the whiteboard use it).
namespace BezierPathQuartzUtilities {

// A new path with the same move, line and curve elements. A subpath counts as
// closed when it ends where it started; when the last one does not, it is
// closed. A path without elements gives none.
std::optional<QPainterPath> quartzPath(const QPainterPath &path);

} // namespace BezierPathQuartzUtilities
