#pragma once

#include <QImage>

class QWidget;

namespace Image {

// The view's bounds drawn into a picture, re-encoded as a strongly compressed
// JPEG (factor 0.1): a small, lossy thumbnail. Main thread only.
QImage viewSnapshot(QWidget *view);

} // namespace Image
