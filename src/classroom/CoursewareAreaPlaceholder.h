#pragma once

#include "classroom/AreaPlaceholder.h"

#include <QJsonObject>
#include <QStringList>

// Stands in for the board's annotation canvas: takes mouse input only while
// the student may draw, and commits the note being typed on request.
class CanvasPlaceholder : public QWidget
{
    Q_OBJECT

public:
    explicit CanvasPlaceholder(QWidget *parent = nullptr);

    void setUserInteractionEnabled(bool enabled);
    bool isUserInteractionEnabled() const { return m_interactionEnabled; }
    // Commits the note being typed, if any.
    void saveNoteTextViewInfo() { ++m_savedNotes; }
    int savedNoteCount() const { return m_savedNotes; }

private:
    bool m_interactionEnabled = false;
    int m_savedNotes = 0;
};

// Stands in for the courseware area between the toolbar and the video column:
// it lists the board commands it is handed.
class CoursewareAreaPlaceholder : public AreaPlaceholder
{
    Q_OBJECT

public:
    explicit CoursewareAreaPlaceholder(QWidget *parent = nullptr);

    CanvasPlaceholder *blankBoardView() const { return m_canvas; }
    // A board command from the channel; from any thread.
    void handleCourseAreaRelatedMessage(const QJsonObject &command);
    // Empties the own board.
    void clearBlankBoardShapes();
    void updateCursorImage();
    // The codes of the board commands received, in order.
    QStringList receivedCodes() const { return m_receivedCodes; }

signals:
    void boardCommandReceived(const QJsonObject &command);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showNote();

    CanvasPlaceholder *m_canvas;
    QStringList m_receivedCodes;
};
