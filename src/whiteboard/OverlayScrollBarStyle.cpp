/*
 * Passes every style query on to the proxied base style except two. Scroll bars report themselves
 * transient, and the overlap of scroll bar and viewport equals the bar's full extent, so the bar
 * lies over the content.
 */
#include "whiteboard/OverlayScrollBarStyle.h"

OverlayScrollBarStyle::OverlayScrollBarStyle(QObject *parent)
{
    setParent(parent);
}

int OverlayScrollBarStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                                     QStyleHintReturn *returnData) const
{
    if (hint == SH_ScrollBar_Transient)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

int OverlayScrollBarStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    if (metric == PM_ScrollView_ScrollBarOverlap)
        return QProxyStyle::pixelMetric(PM_ScrollBarExtent, option, widget);
    return QProxyStyle::pixelMetric(metric, option, widget);
}
