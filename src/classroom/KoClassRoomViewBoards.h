#pragma once

#include "classroom/ClassRoomBoardSwitcher.h"

#include <QPointer>

class KoClassRoomView;
class KoCoursewareScrollView;

// The classroom's boards for the board switching, straight from the root
// view: its courseware area, courseware list and tabs. Without the root view
// questions answer none and requests do nothing.
class KoClassRoomViewBoards : public KoClassRoomBoards
{
public:
    void setRootView(KoClassRoomView *root) { m_root = root; }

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
    KoCoursewareScrollView *area() const;

    QPointer<KoClassRoomView> m_root;
};
