#pragma once

class KoCoursewareItem;

// The courseware list's side of one page cell.
class KoCoursewareItemDelegate
{
public:
    virtual ~KoCoursewareItemDelegate() = default;
    virtual void coursewareItemDidClick(KoCoursewareItem *item) = 0;
};
