#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QWidget>

#include <functional>

class KoLabel;

// A tab title of the face-effect panel: a text centred in the button that
// sends its action with the button on a mouse press.
class KoTitleButton : public QWidget
{
    Q_OBJECT

public:
    explicit KoTitleButton(QWidget *parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color);
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);

    bool selectState() const { return m_selectState; }
    void setSelectState(bool selected) { m_selectState = selected; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // The action runs with this button while the target lives.
    void addTarget(QObject *target, std::function<void(KoTitleButton *)> action);

    KoLabel *titleLabel() const { return m_titleLabel; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutTitleLabel();

    KoLabel *m_titleLabel;
    QString m_title;
    QFont m_font;
    QColor m_textColor = Qt::black;
    Qt::Alignment m_alignment = Qt::AlignCenter;
    bool m_selectState = false;
    int m_tag = 0;
    QPointer<QObject> m_target;
    std::function<void(KoTitleButton *)> m_action;
};
