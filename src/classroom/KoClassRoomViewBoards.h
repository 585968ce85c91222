#pragma once

#include "classroom/ClassRoomBoardSwitcher.h"

#include <QPointer>

class KoClassRoomView;

// The classroom's boards for the board switching: the courseware list and
// the tabs of the root view, and the courseware area's board part once the
// area gives it. Without them, questions answer none and requests do nothing.
class KoClassRoomViewBoards : public KoClassRoomBoards
{
public:
    void setRootView(KoClassRoomView *root) { m_root = root; }
    void setArea(KoCoursewareBoardArea *area) { m_area = area; }

    void saveCurrentBlanBoardStatus() override;
    bool currentBBIsCourseware() const override;
    QString currentBBCoursewareUuid() const override;
    void setBbStatus(const std::shared_ptr<KQBlankBoardStatus> &status) override;
    void updateBlankBoardContent(const std::shared_ptr<KQBlankBoardStatus> &status, bool isFlipPage) override;
    int coursewraeCount() const override;
    void reloadData() override;
    void resetLastSelectedCourseware() override;
    int currentBBCount() const override;
    void resetLastSelectedBBItemState(bool selected) override;
    void setAvailableBBSCount(int count) override;

private:
    KoCoursewareListView *list() const;
    KoAddBlankBoardHeaderView *tabs() const;

    QPointer<KoClassRoomView> m_root;
    KoCoursewareBoardArea *m_area = nullptr;
};
