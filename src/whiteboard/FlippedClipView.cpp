/*
 * Builds a plain widget used as the scroll area's viewport.
 */
#include "whiteboard/FlippedClipView.h"

FlippedClipView::FlippedClipView(QWidget *parent) : QWidget(parent) {}
