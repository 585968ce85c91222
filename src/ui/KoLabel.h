#pragma once

#include <QLabel>

// The text label of the interface: plain text only (markup is shown as it is
// written), not editable, no background and no border. A single-line label
// cuts a text that does not fit at its end with an ellipsis; a multi-line
// label wraps at any character, so long words and addresses break too.
class KoLabel : public QLabel
{
    Q_OBJECT

public:
    enum class LineMode { SingleLine, MultiLine };

    explicit KoLabel(QWidget *parent = nullptr);

    static KoLabel *singleLine(QWidget *parent = nullptr);
    static KoLabel *multiLine(QWidget *parent = nullptr);

    LineMode lineMode() const { return m_lineMode; }
    void setLineMode(LineMode mode);

    // The text last given. A null text is stored but leaves the shown string
    // as it was; any other text (an empty one included) is shown.
    QString text() const { return m_text; }
    void setText(const QString &text);
    // The string on screen.
    QString stringValue() const { return QLabel::text(); }

    double maxLayoutWidth() const { return m_maxLayoutWidth; }
    void setMaxLayoutWidth(double width) { m_maxLayoutWidth = width; }

    // The height of the shown string laid out at the width (multi-line
    // wrapping; a single-line label takes one line).
    qreal textHeightForWidth(qreal width) const;
    // The size of the shown string on one line.
    QSizeF textSize() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int textFlags() const;

    QString m_text;
    LineMode m_lineMode = LineMode::SingleLine;
    double m_maxLayoutWidth = 0;
};
