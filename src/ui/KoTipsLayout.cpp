/*
 * Turns the dialog's content sizes into frames as a pure computation that touches no widget. The
 * width comes first, from the button row and any caller's view. The text height depends on that
 * width, and the row's place and the final height follow from the content's bottom.
 */
#include "ui/KoTipsLayout.h"

#include <algorithm>

KoTipsLayout KoTipsLayout::compute(const Input &input)
{
    KoTipsLayout layout;
    const int count = std::max(0, input.buttonCount);
    // No buttons make an empty row (not a negative width).
    const qreal rowWidth = count == 0 ? 0 : kButtonWidth * count + kButtonSpacing * (count - 1);

    qreal width = input.viewSize.width();
    // Widening happens only when the row does not fit, and then the dialog gets a margin of 60 on
    // each side: a 220 row in a 200 dialog gives 340.
    if (width < rowWidth)
        width = rowWidth + 2 * kMinimumSideMargin;

    qreal contentBottom = 0;
    if (input.tipsViewSize) {
        const QSizeF tips = *input.tipsViewSize;
        // A caller's view takes the text's place, so the text label is hidden.
        layout.textHidden = true;
        if (width < tips.width())
            width = tips.width() + 2 * kMinimumSideMargin;
        layout.tipsViewFrame = QRectF((width - tips.width()) / 2, kContentTop, tips.width(), tips.height());
        contentBottom = kContentTop + tips.height();
    } else if (input.textHeightForWidth) {
        // The text is 50 in from each side: a 380 dialog gives a text 280 wide.
        const qreal textWidth = width - 2 * kTextSideMargin;
        const qreal textHeight = input.textHeightForWidth(textWidth);
        layout.textFrame = QRectF((width - textWidth) / 2, kContentTop, textWidth, textHeight);
        contentBottom = kContentTop + textHeight;
    }

    layout.buttonRowFrame = QRectF((width - rowWidth) / 2, contentBottom + kRowGap, rowWidth, kButtonHeight);
    for (int i = 0; i < count; ++i)
        layout.buttonFrames << QRectF((kButtonWidth + kButtonSpacing) * i, 0, kButtonWidth, kButtonHeight);

    // The height grows to fit the row plus a bottom margin of 25, and never drops below the
    // current height.
    const qreal height = std::max(input.viewSize.height(), layout.buttonRowFrame.bottom() + kBottomMargin);
    layout.viewSize = QSizeF(width, height);
    return layout;
}
