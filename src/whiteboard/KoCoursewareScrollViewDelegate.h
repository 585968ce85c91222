#pragma once

#include "whiteboard/KQBlankCommentViewDelegate.h"

class KoCoursewareScrollView;

// The courseware area's delegate: the canvas's shapes, and a request to allow
// or forbid drawing that nothing in the area makes.
class KoCoursewareScrollViewDelegate : public KQBlankCommentViewDelegate
{
public:
    virtual void brushState(KoCoursewareScrollView *, bool) {}
};
