/*
 * Builds the placeholder toolbar, forwards end-lesson clicks as applyLeaveClassRequested and shows
 * the drawing permission as label text.
 */
#include "classroom/ToolBarPlaceholder.h"

#include <QLabel>
#include <QPushButton>

ToolBarPlaceholder::ToolBarPlaceholder(QWidget *parent)
    : AreaPlaceholder(QString(), QColor(66, 72, 96), parent)
    , m_endLesson(new QPushButton(QStringLiteral("下课"), this))
{
    m_endLesson->setObjectName(QStringLiteral("endLessonButton"));
    connect(m_endLesson, &QPushButton::clicked, this, &ToolBarPlaceholder::applyLeaveClassRequested);
    // Starts out not allowed, so the label has text before any permission arrives.
    toolBarAreaButtonStateChange(false);
}

void ToolBarPlaceholder::toolBarAreaButtonStateChange(bool allowed)
{
    m_allowed = allowed;
    noteLabel()->setText(QStringLiteral("工具栏尚未完成\n\n%1").arg(allowed ? QStringLiteral("可以书写") : QStringLiteral("不可书写")));
}

void ToolBarPlaceholder::resizeEvent(QResizeEvent *)
{
    noteLabel()->setGeometry(4, 20, width() - 8, 120);
    // The button sits 10 px in from each side, and its bottom edge is 24 px above the widget's
    // bottom.
    m_endLesson->setGeometry(10, height() - 60, width() - 20, 36);
}
