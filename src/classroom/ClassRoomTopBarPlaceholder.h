#pragma once

#include "classroom/AreaPlaceholder.h"

class QLabel;
class QPushButton;

// Stands in for the classroom's top bar: the lesson's subject, the remaining
// time, the network quality and the leave button.
class ClassRoomTopBarPlaceholder : public AreaPlaceholder
{
    Q_OBJECT

public:
    explicit ClassRoomTopBarPlaceholder(QWidget *parent = nullptr);

    QLabel *subjectL() const { return m_subjectL; }
    QLabel *avaiableTimeL() const { return m_avaiableTimeL; }
    QPushButton *leaveButton() const { return m_leave; }
    // The receive quality of the student's link (0-6).
    void setQuality(int quality);
    int quality() const { return m_qualityValue; }

signals:
    void leaveClassRoomRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_subjectL;
    QLabel *m_avaiableTimeL;
    QLabel *m_quality;
    QPushButton *m_leave;
    int m_qualityValue = 0;
};
