#pragma once

class KoCoursewareSectionHeader;

// The courseware list's side of one section header.
class KoCoursewareSectionHeaderDelegate
{
public:
    virtual ~KoCoursewareSectionHeaderDelegate() = default;
    // A click anywhere on the header but its remove button.
    virtual void coursewareSectionHeaderDidClick(KoCoursewareSectionHeader *header) = 0;
    virtual void coursewareSectionHeaderRemoveCourseware(KoCoursewareSectionHeader *header) = 0;
};
