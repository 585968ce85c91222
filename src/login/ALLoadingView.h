#pragma once

#include <QColor>
#include <QMap>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

// The ring spinner of a pending login: a circle whose stroke grows and
// shrinks while the whole view turns. Animations are kept by key, as the
// view's named animations; adding one under a key replaces the previous one.
class ALLoadingView : public QWidget
{
    Q_OBJECT

public:
    enum Result { Success = 0, Error = 1, Exclamation = 2 };

    // The property that marks an animation whose end starts a shake.
    static constexpr const char *kALAnimationKey = "kALAnimationKey";
    static const QString kRotationAnimationKey;
    static const QString kStrokeEndAnimationKey;
    static const QString kShakeAnimationKey;

    explicit ALLoadingView(QWidget *parent = nullptr);
    ALLoadingView(const QRectF &frame, QWidget *parent);

    QColor loadingColor() const { return m_loadingColor; }
    void setLoadingColor(const QColor &color) { m_loadingColor = color; }
    QColor successColor() const { return m_successColor; }
    void setSuccessColor(const QColor &color) { m_successColor = color; }
    QColor errorColor() const { return m_errorColor; }
    void setErrorColor(const QColor &color) { m_errorColor = color; }
    QColor exclamationColor() const { return m_exclamationColor; }
    void setExclamationColor(const QColor &color) { m_exclamationColor = color; }
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width) { m_lineWidth = width; }
    double radius() const { return m_radius; }
    void setRadius(double radius) { m_radius = radius; }

    // reset(), then loading().
    void start();
    // Removes the ring and every animation.
    void reset();
    // Adds the ring and its two endless animations.
    void loading();
    // Stops turning and shows the whole ring in the result's colour.
    void endAnimationWithResult(int result);
    // A short back-and-forth turn, four times.
    void shake();
    // Turns the view once round in the duration, without end (replaces the
    // rotation under kRotationAnimationKey).
    void addRotationAnimation(int durationMs);

    // Whether the ring is there, and the path it strokes.
    bool hasRing() const { return m_ringPath.has_value(); }
    QPainterPath ringPath() const { return m_ringPath.value_or(QPainterPath()); }
    QColor ringColor() const { return m_ringColor; }
    // The keys of the running animations.
    QStringList animationKeys() const;
    qreal rotation() const { return m_rotation; }
    qreal strokeEnd() const { return m_strokeEnd; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setUp();
    void addAnimation(const QString &key, QVariantAnimation *animation);
    void removeAllAnimations();
    void animationDidStop(QVariantAnimation *animation, bool finished);
    void success() {}
    void error() {}
    void exclamationMark()
    {
        markUp();
        markDown();
    }
    void markUp() {}
    void markDown() {}

    QColor m_loadingColor;
    QColor m_successColor;
    QColor m_errorColor;
    QColor m_exclamationColor;
    double m_lineWidth = 2;
    double m_radius = 50;

    std::optional<QPainterPath> m_ringPath;
    QColor m_ringColor;
    qreal m_rotation = 0;
    qreal m_strokeEnd = 1;
    QMap<QString, QPointer<QVariantAnimation>> m_animations;
};
