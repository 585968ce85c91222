#pragma once

#include <QPlainTextEdit>

// The chat's text box: plain text of at most maxLength UTF-16 units, however
// it comes (typed, pasted, dropped or set). Pasted and dropped text is cut to
// the room left before it reaches the document, so a huge clipboard is never
// laid out.
class ChatInputView : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit ChatInputView(qsizetype maxLength, QWidget *parent = nullptr);

protected:
    void insertFromMimeData(const QMimeData *source) override;

private:
    qsizetype length() const { return document()->characterCount() - 1; }
    // Units that can still be added in place of the selection.
    qsizetype room() const;
    void dropExcess();

    qsizetype m_maxLength;
};
