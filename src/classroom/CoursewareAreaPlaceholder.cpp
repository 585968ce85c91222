/*
 * Placeholder courseware area: a canvas and a note label both fill the area, and the note counts
 * the board commands handed in and shows the latest one's code. Commands may arrive from any
 * thread, but they are recorded and re-emitted on the main thread.
 */
#include "classroom/CoursewareAreaPlaceholder.h"

#include "foundation/Threads.h"

#include <QLabel>

CanvasPlaceholder::CanvasPlaceholder(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("blankBoardView"));
    // Starts locked: mouse events pass through and the cursor shows forbidden until drawing is
    // allowed.
    setUserInteractionEnabled(false);
}

void CanvasPlaceholder::setUserInteractionEnabled(bool enabled)
{
    m_interactionEnabled = enabled;
    setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
    setCursor(enabled ? Qt::CrossCursor : Qt::ForbiddenCursor);
}

CoursewareAreaPlaceholder::CoursewareAreaPlaceholder(QWidget *parent)
    : AreaPlaceholder(QString(), QColor(236, 238, 242), parent)
    , m_canvas(new CanvasPlaceholder(this))
{
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, QColor(90, 96, 110));
    setPalette(colors);
    showNote();
}

void CoursewareAreaPlaceholder::handleCourseAreaRelatedMessage(const QJsonObject &command)
{
    // The list, the note and the signal change only on the main thread, so callers on other
    // threads never touch the widgets.
    Threads::runOnMain(this, [this, command] {
        m_receivedCodes.append(command.value(QStringLiteral("methodtype")).toString());
        showNote();
        emit boardCommandReceived(command);
    });
}

void CoursewareAreaPlaceholder::clearBlankBoardShapes()
{
    m_receivedCodes.clear();
    showNote();
}

void CoursewareAreaPlaceholder::updateCursorImage()
{
}

void CoursewareAreaPlaceholder::showNote()
{
    QString note = QStringLiteral("白板与课件尚未完成");
    // A command without a methodtype is counted with an empty code and shown with the placeholder
    // text instead.
    if (!m_receivedCodes.isEmpty())
        note += QStringLiteral("\n收到白板命令 %1 条，最近一条：%2")
                    .arg(m_receivedCodes.size())
                    .arg(m_receivedCodes.last().isEmpty() ? QStringLiteral("（无代码）") : m_receivedCodes.last());
    noteLabel()->setText(note);
}

void CoursewareAreaPlaceholder::resizeEvent(QResizeEvent *)
{
    m_canvas->setGeometry(rect());
    noteLabel()->setGeometry(rect());
}
