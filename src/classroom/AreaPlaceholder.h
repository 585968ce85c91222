#pragma once

#include <QWidget>

class QLabel;

// A classroom area that is not built yet: its place in the layout, a tinted
// background and a note saying what will be there.
class AreaPlaceholder : public QWidget
{
    Q_OBJECT

public:
    AreaPlaceholder(const QString &note, const QColor &background, QWidget *parent = nullptr);

    QLabel *noteLabel() const { return m_note; }

private:
    QLabel *m_note;
};
