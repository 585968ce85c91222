#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>

// The frames of the notice dialog for its content: a row of buttons under a
// text (or a caller's view) that starts 65 below the top, the dialog widening
// for a wide row or view and growing for a tall text, never shrinking.
struct KoTipsLayout
{
    static constexpr qreal kButtonWidth = 80;
    static constexpr qreal kButtonHeight = 30;
    static constexpr qreal kButtonSpacing = 60;
    static constexpr qreal kContentTop = 65;
    static constexpr qreal kTextSideMargin = 50;
    static constexpr qreal kRowGap = 30;
    static constexpr qreal kBottomMargin = 25;
    static constexpr qreal kMinimumSideMargin = 60;

    struct Input
    {
        int buttonCount = 0;
        // The dialog's current size.
        QSizeF viewSize;
        // A caller's view shown in place of the text.
        std::optional<QSizeF> tipsViewSize;
        // The text's height at a width; empty when there is no text label.
        std::function<qreal(qreal width)> textHeightForWidth;
    };

    QSizeF viewSize;
    std::optional<QRectF> tipsViewFrame;
    std::optional<QRectF> textFrame;
    bool textHidden = false;
    QRectF buttonRowFrame;
    // In the row's coordinates, in row order.
    QList<QRectF> buttonFrames;

    static KoTipsLayout compute(const Input &input);
};
