#pragma once

#include "classroom/AreaPlaceholder.h"

class QPushButton;

// Stands in for the drawing toolbar: whether the student may draw, and the
// end-lesson button.
class ToolBarPlaceholder : public AreaPlaceholder
{
    Q_OBJECT

public:
    explicit ToolBarPlaceholder(QWidget *parent = nullptr);

    // Shows the allowed or not-allowed state.
    void toolBarAreaButtonStateChange(bool allowed);
    bool isDrawingAllowed() const { return m_allowed; }
    QPushButton *endLessonButton() const { return m_endLesson; }

signals:
    void applyLeaveClassRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPushButton *m_endLesson;
    bool m_allowed = false;
};
