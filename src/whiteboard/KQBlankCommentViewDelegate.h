#pragma once

#include <QString>

class KQBlankCommentView;

// Told of every shape the student finishes on the canvas: the complete shape
// command, envelope included, ready for the command channel. Held weakly.
class KQBlankCommentViewDelegate
{
public:
    virtual ~KQBlankCommentViewDelegate() = default;
    virtual void drawShapeJson(KQBlankCommentView *view, const QString &json) = 0;
};
