#pragma once

#include <QImage>

namespace Rotated {

// The image turned by the angle in degrees (counter-clockwise on screen, as
// the angle grows) about its centre, in the middle of a new canvas: the
// swapped size for ±90 and ±270, the same size for ±180, and otherwise a
// square of the larger side plus 20. A multiple of 360 gives the image itself.
QImage imageRotated(const QImage &image, double degrees);

} // namespace Rotated
