/*
 * Tests ClassRoomBoardSwitcher against RecordingBoards, a board area that logs every call as text,
 * so each test can assert the exact order of saving, reloading, sending and showing. The
 * switcher's send callback parses each command it builds and logs its method type, id and the
 * board width in the text. Because setBbStatus changes a shown board's width to 111, a logged
 * width equal to the original shows the command was built before the board was shown. Cases cover
 * choosing and closing tabs, flipping or switching courseware pages, and board counts.
 */
#include "TestSupport.h"

#include "classroom/ChannelCommands.h"
#include "classroom/ClassRoomBoardSwitcher.h"
#include "courses/KoUserAgroaInfo.h"
#include "whiteboard/KQBlankBoardStatus.h"
#include "whiteboard/KoPenModel.h"

#include <gtest/gtest.h>

namespace {

using BoardPtr = std::shared_ptr<KQBlankBoardStatus>;

// Records every call in order; "send" entries carry the command code and
// the board width in the text as it was built.
class RecordingBoards : public KoClassRoomBoards
{
public:
    void saveCurrentBlanBoardStatus() override { calls << "save"; }
    bool currentBBIsCourseware() const override { return shownCourseware; }
    QString currentBBCoursewareUuid() const override { return shownUuid; }
    void setBbStatus(const BoardPtr &status) override
    {
        calls << (status ? "show" : "show none");
        // Showing a board changes it (the area fits it to the view).
        if (status)
            status->setBoardWidth(111);
    }
    void updateBlankBoardContent(const BoardPtr &, bool flip) override { calls << (flip ? "flip" : "update"); }
    int coursewraeCount() const override { return coursewares; }
    void reloadData() override { calls << "reload"; }
    void resetLastSelectedCourseware() override { calls << "reselect courseware"; }
    int currentBBCount() const override { return tabs; }
    void resetLastSelectedBBItemState(bool selected) override { calls << QStringLiteral("tab state %1").arg(selected); }
    void setAvailableBBSCount(int count) override { calls << QStringLiteral("available %1").arg(count); }

    bool shownCourseware = false;
    QString shownUuid;
    int coursewares = 0;
    int tabs = 0;
    QStringList calls;
};

class BoardSwitching : public testing::Test
{
protected:
    BoardSwitching()
        : m_switcher(m_boards, [this](const QString &text, const QString &id) {
              const QJsonObject command = ChannelCommands::parseObject(text).value();
              const QJsonObject param =
                  ChannelCommands::parseObject(command.value("methodparam").toString()).value();
              m_boards.calls << QStringLiteral("send %1 %2 %3")
                                    .arg(command.value("methodtype").toString(), id,
                                         param.value("boardWidth").toString());
          })
    {
        KoUserAgroaInfo::setSharedForTests(&m_room);
        KoPenModel::setSharedForTests(&m_pen);
    }
    ~BoardSwitching() override
    {
        KoUserAgroaInfo::setSharedForTests(nullptr);
        KoPenModel::setSharedForTests(nullptr);
    }

    static BoardPtr board(double width)
    {
        auto status = std::make_shared<KQBlankBoardStatus>();
        status->setBoardWidth(width);
        return status;
    }
    static BoardPtr coursewareBoard(const QString &uuid)
    {
        auto page = std::make_shared<KoCoursewarePageInfo>();
        page->width = 200;
        page->height = 150;
        KoCoursewareInfoPtr info = KoCoursewareInfo::coursewareInfoWith(uuid, QStringLiteral("课件"));
        info->coursewarePages = {page};
        info->selectedPageNumber(0);
        // A 200 by 150 page with page 0 selected; the 200 is the width expected in the send
        // entries of the courseware cases.
        return KQBlankBoardStatus::blankBoardWithCoursewareInfo(info);
    }

    KoUserAgroaInfo m_room;
    KoPenModel m_pen;
    RecordingBoards m_boards;
    ClassRoomBoardSwitcher m_switcher;
};

} // namespace

TEST_F(BoardSwitching, AChosenTabIsSavedAnnouncedWithItsStateAsChosenThenShown)
{
    m_switcher.addBlankBoardHeaderView(nullptr, board(500));
    EXPECT_EQ(m_boards.calls, (QStringList{"save", "send 14 Room_Initialization_message 500", "show"}));
    m_boards.calls.clear();
    m_boards.shownCourseware = true;
    m_switcher.addBlankBoardHeaderView(nullptr, board(400));
    // With courseware shown, the switcher reloads between saving and sending.
    EXPECT_EQ(m_boards.calls, (QStringList{"save", "reload", "send 14 Room_Initialization_message 400", "show"}));
}

TEST_F(BoardSwitching, TheLastTabClosedSendsNothingAndShowsNoBoard)
{
    m_switcher.addBlankBoardHeaderView(nullptr, nullptr);
    m_switcher.addBlankBoardHeaderViewHasNoBlanBoard(nullptr);
    // A null board is saved but neither announced nor shown; with no courseware, closing the last
    // blank board also shows none.
    EXPECT_EQ(m_boards.calls, (QStringList{"save", "show none", "show none"}));
    m_boards.calls.clear();
    m_boards.coursewares = 1;
    m_switcher.addBlankBoardHeaderViewHasNoBlanBoard(nullptr);
    // With one courseware in the list, closing the last tab reselects courseware instead of
    // showing nothing.
    EXPECT_EQ(m_boards.calls, QStringList{"reselect courseware"});
}

TEST_F(BoardSwitching, ACoursewarePageFlipsWithinTheShownCoursewareOrSwitchesToIt)
{
    struct Case
    {
        const char *name;
        int coursewares;
        int tabs;
        QString shownUuid;
        QStringList calls;
    };
    // The same uuid as the shown one flips with code 10, while another uuid or a blank board
    // switches with code 14. With an empty list, tab state 1 is set when tabs remain; otherwise no
    // board is shown.
    const QList<Case> cases{
        {"same courseware", 1, 0, "cw-1", {"send 10 Flip_page_message 200", "flip", "tab state 0"}},
        {"another courseware", 1, 0, "cw-2", {"send 14 Room_Initialization_message 200", "show", "tab state 0"}},
        {"from a blank board", 2, 1, "", {"send 14 Room_Initialization_message 200", "show", "tab state 0"}},
        {"empty list, tabs", 0, 2, "", {"tab state 1"}},
        {"empty list, no tabs", 0, 0, "", {"show none"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_boards.calls.clear();
        m_boards.coursewares = c.coursewares;
        m_boards.tabs = c.tabs;
        m_boards.shownUuid = c.shownUuid;
        m_switcher.didSelectBlankBoard(nullptr, coursewareBoard(QStringLiteral("cw-1")));
        EXPECT_EQ(m_boards.calls, c.calls);
    }
}

TEST_F(BoardSwitching, BoardCountsLeaveRoomForThreeBoards)
{
    m_boards.coursewares = 1;
    m_boards.tabs = 1;
    EXPECT_TRUE(m_switcher.canAddBlankBoard());
    // One courseware and one tab leave 2 boards available; a second tab makes canAddBlankBoard
    // false.
    EXPECT_EQ(m_switcher.caculateAvailableBlankBoardCount(), 2);
    m_boards.tabs = 2;
    EXPECT_FALSE(m_switcher.canAddBlankBoard());
    m_switcher.didRemoveBlankBoard(nullptr, nullptr);
    m_switcher.currentBlankBoardShouldSaveStatus();
    // With two tabs, removing a board reports 2 available, and saving the current board logs save
    // and then reload.
    EXPECT_EQ(m_boards.calls, (QStringList{"available 2", "save", "reload"}));
}
