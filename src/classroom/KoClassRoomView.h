#pragma once

#include "classroom/courseware/KoCoursewareViews.h"
#include "ui/KoFlippedView.h"

#include <QPointer>

#include <optional>

class KoAddBlankBoardHeaderView;
class KoCoursewareListView;
class KoClassRoomNaviView;
class KoCoursewareScrollView;
class KoToolBarAreaView;
class KoVideosAreaV;

// The classroom's root view: the top bar across the top, the toolbar on the
// left, the video column on the right and the courseware area between them.
// It switches the student's permission to draw for all of them at once, and a
// left press anywhere outside the board's canvas commits the note being typed.
class KoClassRoomView : public KoFlippedView
{
    Q_OBJECT

public:
    static constexpr int kTopBarHeight = 60;
    static constexpr int kToolBarWidth = 80;
    static constexpr int kVideoColumnWidth = 300;

    using KoFlippedView::KoFlippedView;
    ~KoClassRoomView() override;

    // The areas, each made on first request.
    KoClassRoomNaviView *classRoomNaviView();
    KoVideosAreaV *videosAreaV();
    KoToolBarAreaView *toolBarAreaView();
    // The courseware area, showing a new plain board.
    KoCoursewareScrollView *coursewareArea();
    // Both made hidden on the first request of either; the root view gives
    // them no place.
    KoCoursewareListView *coursewareListView();
    KoAddBlankBoardHeaderView *addBlankBoardHeaderView();

    // Allows or forbids drawing; from any thread.
    void brushState(bool allowed);

protected:
    void setUpSubViews() override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<KoClassRoomNaviView> m_classRoomNaviView;
    QPointer<KoVideosAreaV> m_videosAreaV;
    QPointer<KoToolBarAreaView> m_toolBarAreaView;
    QPointer<KoCoursewareScrollView> m_coursewareArea;
    std::optional<KoCoursewareViews> m_coursewareViews;
    quint64 m_lastPressTimestamp = 0;
    QPointF m_lastPressPosition;
};
