#pragma once

#include "classroom/ClassRoomBoardSwitcher.h"

#include <QPointer>

class KoCoursewareScrollView;

// The classroom's courseware area as the board switching sees it; once the
// area is gone, questions answer none and requests do nothing.
class CoursewareAreaBoard : public KoCoursewareBoardArea
{
public:
    explicit CoursewareAreaBoard(KoCoursewareScrollView *area);

    void saveCurrentBlanBoardStatus() override;
    bool currentBBIsCourseware() const override;
    QString currentBBCoursewareUuid() const override;
    void setBbStatus(const std::shared_ptr<KQBlankBoardStatus> &status) override;
    void updateBlankBoardContent(const std::shared_ptr<KQBlankBoardStatus> &status, bool isFlipPage) override;

private:
    QPointer<KoCoursewareScrollView> m_area;
};
