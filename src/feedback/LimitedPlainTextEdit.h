#pragma once

#include <QPlainTextEdit>

// A plain text editor that keeps at most a given number of UTF-16 units. What
// goes past the limit is cut off the end of the text as part of the edit that
// brought it, so one undo takes back the edit and its cut together. An entry
// that the cut would drop whole (typing at the end of a full text) never
// reaches the document, so it leaves no empty step for undo either. A typed
// key that fills the text is an undo step of its own, so one undo after typing
// past the limit takes back that key and never what was typed before it.
class LimitedPlainTextEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit LimitedPlainTextEdit(int maxLength, QWidget *parent = nullptr);

    // Room kept free around the text, for views laid over the editor.
    using QPlainTextEdit::setViewportMargins;

    // Cuts a text that is too long, joined to the edit that made it so, and
    // leaves the cursor at the end. True when it cut.
    bool cutToLimit();

signals:
    // An entry was refused whole because the text is full.
    void entryRefused();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    // True when typing or pasting the entry at the cursor would change nothing
    // once the text is cut back to the limit.
    bool refuses(const QString &entry) const;
    // True when the text is full once the entry replaces the selection.
    bool fills(const QString &entry) const;

    const int m_maxLength;
};
