#pragma once

#include <QProxyStyle>

// The style of a scroll bar that lies over the content instead of beside it:
// the scroll area then keeps its viewport's full width and needs no
// horizontal bar when the content is as wide as the area. Set it on the scroll
// bars themselves; the scroll area asks the bars' style, not its own.
class OverlayScrollBarStyle : public QProxyStyle
{
    Q_OBJECT

public:
    explicit OverlayScrollBarStyle(QObject *parent = nullptr);

    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
};
