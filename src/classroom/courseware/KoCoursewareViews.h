#pragma once

#include <QPointer>

class KoAddBlankBoardHeaderView;
class KoCoursewareListView;
class QWidget;

// The classroom's courseware list and blank-board tabs, as the classroom root
// view holds them. Nothing in a lesson places or fills them yet: they are
// made hidden with an empty frame, so the classroom looks and takes clicks
// exactly as without them, until a later step gives them a place.
struct KoCoursewareViews
{
    QPointer<KoCoursewareListView> coursewareListView;
    QPointer<KoAddBlankBoardHeaderView> addBlankBoardHeaderView;

    // Makes both inside the root view (which owns them), hidden, with an
    // empty frame, below every other view of the root.
    static KoCoursewareViews addTo(QWidget *rootView);
};
