#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

// A progress overlay over a view: a rounded dark box in the middle with a
// spinner and/or a line of text. It covers the whole view and follows its size.
class KoProgressHUD : public QWidget
{
    Q_OBJECT

public:
    enum class Mode { Indeterminate, Text };

    static constexpr int kFadeMs = 200;
    static constexpr int kSpinnerSize = 37;

    // A hidden overlay over the view; showAnimated() shows it.
    explicit KoProgressHUD(QWidget *view);

    // A new overlay in spinner mode, added to the view and shown.
    static KoProgressHUD *showHUDAddedTo(QWidget *view, bool animated);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    QString labelText() const { return m_labelText; }
    void setLabelText(const QString &text);
    QFont labelFont() const { return m_labelFont; }
    void setLabelFont(const QFont &font);
    QColor labelColor() const { return m_labelColor; }
    void setLabelColor(const QColor &color);
    // The colour of the box.
    QColor bezelColor() const { return m_bezelColor; }
    void setBezelColor(const QColor &color);
    // Space between the box's edge and its content.
    qreal margin() const { return m_margin; }
    void setMargin(qreal margin);
    // When set, the overlay leaves its view and is deleted once hidden.
    bool removeFromSuperViewOnHide() const { return m_removeFromSuperViewOnHide; }
    void setRemoveFromSuperViewOnHide(bool remove) { m_removeFromSuperViewOnHide = remove; }

    void showAnimated(bool animated);
    void hideAnimated(bool animated);
    void hideAfterDelay(double seconds);
    // Takes the overlay off its view at once and deletes it later.
    void removeFromSuperview();
    // The delay of a pending hideAfterDelay() in milliseconds, or -1.
    int pendingHideDelayMs() const;

    bool isShowing() const { return m_showing; }
    bool isSpinning() const { return m_spinTimer.isActive(); }
    // The box, sized to fit its content and centred, in the overlay's coordinates.
    QRectF bezelRect() const;

signals:
    void hidden();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QSizeF labelSize() const;
    void fadeTo(qreal opacity, int durationMs);
    void finishHiding();
    void updateSpinner();
    void paintSpinner(QPainter &painter, const QRectF &rect) const;

    Mode m_mode = Mode::Indeterminate;
    QString m_labelText;
    QFont m_labelFont;
    QColor m_labelColor = Qt::white;
    QColor m_bezelColor = QColor(0, 0, 0, 204);
    qreal m_margin = 20;
    bool m_removeFromSuperViewOnHide = false;
    bool m_showing = false;
    qreal m_opacity = 0;
    int m_spinStep = 0;
    QTimer m_spinTimer;
    QTimer m_hideTimer;
    QVariantAnimation m_fade;
};
