/*
 * Creates the courseware list and blank-board tabs as children of the root view and keeps them in
 * guarded pointers.
 */
#include "classroom/courseware/KoCoursewareViews.h"

#include "classroom/courseware/KoAddBlankBoardHeaderView.h"
#include "classroom/courseware/KoCoursewareListView.h"
#include "ui/KoCreatable.h"

KoCoursewareViews KoCoursewareViews::addTo(QWidget *rootView)
{
    KoCoursewareViews views;
    views.coursewareListView = new KoCoursewareListView(QRectF(), rootView);
    views.addBlankBoardHeaderView = create<KoAddBlankBoardHeaderView>(rootView);
    for (QWidget *view : {static_cast<QWidget *>(views.coursewareListView.data()),
                          static_cast<QWidget *>(views.addBlankBoardHeaderView.data())}) {
        // With an empty frame, hidden and lowered, neither view draws or takes clicks.
        view->setGeometry(QRect());
        view->hide();
        view->lower();
    }
    return views;
}
