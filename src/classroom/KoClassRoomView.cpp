/*
 * Builds the classroom's root view and lays it out. Each area is made by its getter on first
 * request and held in a QPointer. setUpSubViews forces the four visible areas into existence, and
 * resizeEvent places them using the fixed bar sizes. brushState switches drawing for the pen, the
 * toolbar and the board together inside a Threads::runOnMain task. An application-wide event
 * filter, installed in setUpSubViews, watches left presses inside this view and commits the canvas
 * note when a press lands off the canvas.
 */
#include "classroom/KoClassRoomView.h"

#include "classroom/courseware/KoAddBlankBoardHeaderView.h"
#include "classroom/courseware/KoCoursewareListView.h"
#include "classroom/topbar/KoClassRoomNaviView.h"
#include "classroom/toolbar/KoToolBarAreaView.h"
#include "classroom/videos/KoVideosAreaV.h"
#include "foundation/Threads.h"
#include "whiteboard/KQBlankBoardStatus.h"
#include "whiteboard/KQBlankCommentView.h"
#include "whiteboard/KoCoursewareScrollView.h"
#include "whiteboard/KoPenModel.h"

#include <QApplication>
#include <QMouseEvent>

KoClassRoomView::~KoClassRoomView() = default;

KoClassRoomNaviView *KoClassRoomView::classRoomNaviView()
{
    // If the area has been deleted, the QPointer reads null and the next request makes a new one.
    if (!m_classRoomNaviView)
        m_classRoomNaviView = ::create<KoClassRoomNaviView>(this);
    return m_classRoomNaviView;
}

KoVideosAreaV *KoClassRoomView::videosAreaV()
{
    if (!m_videosAreaV)
        m_videosAreaV = ::create<KoVideosAreaV>(this);
    return m_videosAreaV;
}

KoToolBarAreaView *KoClassRoomView::toolBarAreaView()
{
    if (!m_toolBarAreaView)
        m_toolBarAreaView = ::create<KoToolBarAreaView>(this);
    return m_toolBarAreaView;
}

KoCoursewareScrollView *KoClassRoomView::coursewareArea()
{
    if (!m_coursewareArea) {
        m_coursewareArea = new KoCoursewareScrollView(this);
        // Each newly made courseware area gets its own fresh board status.
        m_coursewareArea->setBbStatus(std::make_shared<KQBlankBoardStatus>());
    }
    return m_coursewareArea;
}

KoCoursewareListView *KoClassRoomView::coursewareListView()
{
    if (!m_coursewareViews)
        m_coursewareViews = KoCoursewareViews::addTo(this);
    return m_coursewareViews->coursewareListView;
}

KoAddBlankBoardHeaderView *KoClassRoomView::addBlankBoardHeaderView()
{
    if (!m_coursewareViews)
        m_coursewareViews = KoCoursewareViews::addTo(this);
    return m_coursewareViews->addBlankBoardHeaderView;
}

void KoClassRoomView::setUpSubViews()
{
    KoFlippedView::setUpSubViews();
    classRoomNaviView();
    videosAreaV();
    toolBarAreaView();
    coursewareArea();
    // Drawing starts forbidden until brushState(true) is called.
    brushState(false);
    // The filter is installed on the application, not on this view, so it sees presses delivered
    // to any child widget.
    qApp->installEventFilter(this);
}

void KoClassRoomView::resizeEvent(QResizeEvent *)
{
    const int w = width();
    const int h = height();
    // For example, a 1920 × 1080 view gives 1020 below the top bar, the video column at x 1620,
    // and a courseware area 1920 − 80 − 300 = 1540 wide.
    const int below = std::max(0, h - kTopBarHeight);
    classRoomNaviView()->setGeometry(0, 0, w, kTopBarHeight);
    videosAreaV()->setGeometry(w - kVideoColumnWidth, kTopBarHeight, kVideoColumnWidth, below);
    toolBarAreaView()->setGeometry(0, kTopBarHeight, kToolBarWidth, below);
    coursewareArea()->setGeometry(kToolBarWidth, kTopBarHeight,
                                  std::max(0, w - kToolBarWidth - kVideoColumnWidth), below);
}

void KoClassRoomView::brushState(bool allowed)
{
    // The pen, the toolbar buttons, the canvas's interaction and its cursor all change inside one
    // task, so they switch together.
    Threads::runOnMain(this, [this, allowed] {
        KoPenModel::sharePen().setAuthDraw(allowed);
        toolBarAreaView()->toolBarAreaButtonStateChange(allowed);
        coursewareArea()->blankBoardView()->setUserInteractionEnabled(allowed);
        coursewareArea()->updateCursorImage();
    });
}

bool KoClassRoomView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
        return false;
    auto *press = static_cast<QMouseEvent *>(event);
    // A press that its target ignores reaches the parents too: one commit per press.
    const bool seen = press->timestamp() == m_lastPressTimestamp && press->globalPosition() == m_lastPressPosition;
    m_lastPressTimestamp = press->timestamp();
    m_lastPressPosition = press->globalPosition();
    auto *target = static_cast<QWidget *>(watched);
    // Repeated presses, buttons other than left, and presses outside this view's widget tree are
    // let through untouched.
    if (seen || press->button() != Qt::LeftButton || (target != this && !isAncestorOf(target)))
        return false;
    KQBlankCommentView *canvas = coursewareArea()->blankBoardView();
    // The press is mapped into canvas coordinates, so only a press off the canvas commits the
    // note.
    if (!canvas->rect().contains(canvas->mapFromGlobal(press->globalPosition()).toPoint()))
        canvas->saveNoteTextViewInfo();
    // The press is never consumed, so the widget that was clicked still gets it.
    return false;
}
