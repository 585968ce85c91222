#pragma once

#include <QRectF>
#include <QSizeF>
#include <QTextEdit>

// The in-place editor of a text note: plain text that never wraps (Return
// starts a new line), no frame, scroll bars or background, 10 pixels of room
// on either side of the text, and a red dashed border.
class KoNoteTextView : public QTextEdit
{
    Q_OBJECT

public:
    static constexpr double kLineFragmentPadding = 10;
    static constexpr int kMinimumWidth = 40;

    explicit KoNoteTextView(QWidget *parent = nullptr);

    // The text's width with the padding on both sides, and its height.
    QSizeF currentContentSize() const;
    // Where the text itself lies in the parent: the frame moved in by the
    // padding, as large as the content.
    QRectF textBoundary() const;

    // Nothing uses it.
    QString leftAndRightPointString() const { return m_leftAndRightPointString; }
    void setLeftAndRightPointString(const QString &text) { m_leftAndRightPointString = text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_leftAndRightPointString;
};
