/*
 * Gives every shape its shared behaviour. It reads colour and draw mode from received JSON, writes
 * the mark's keys, and caches the stored JSON form. It also parses "(r,g,b)" colour text and
 * formats point text and board units. liveShapeInfo first has subclasses convert their widths with
 * keepBoardUnits and then writes. roomShapeInfoJson writes whatever units are kept, once, caches
 * the text, and empties the points text.
 */
#include "whiteboard/KQBaseShape.h"

#include "foundation/JsonValue.h"
#include "foundation/Threads.h"
#include "ui/ColorCustom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Freeing a short list costs less than handing it to another thread.
constexpr qsizetype kPointsFreedAside = 256;

} // namespace

KQBaseShape::~KQBaseShape() = default;

void KQBaseShape::setReceivedShapeInfo(const QJsonObject &info)
{
    setColor(JsonValue::toText(info.value(QLatin1String("color"))));
    m_drawMode = JsonValue::toText(info.value(QLatin1String("drawMode")));
}

QJsonObject KQBaseShape::liveShapeInfo(double scale)
{
    // Subclasses store their board units first, so the live command and a later stored form carry
    // the same values.
    keepBoardUnits(scale);
    QJsonObject info;
    writeShapeInfo(info);
    return info;
}

QString KQBaseShape::roomShapeInfoJson()
{
    if (!m_roomShapeInfoJson) {
        QJsonObject info;
        writeShapeInfo(info);
        m_roomShapeInfoJson = JsonValue::stringify(info);
        // The points text is emptied only after the cached form has taken it; later calls return
        // the cache, so a later setPoints never reaches the stored form.
        m_points.clear();
    }
    return *m_roomShapeInfoJson;
}

void KQBaseShape::writeShapeInfo(QJsonObject &info) const
{
    info.insert(QLatin1String("color"), m_color);
    info.insert(QLatin1String("drawMode"), m_drawMode);
    info.insert(QLatin1String("points"), m_points);
}

// The base shape has no widths or sizes, so there is nothing to convert.
void KQBaseShape::keepBoardUnits(double) {}

void KQBaseShape::setColor(const QString &color)
{
    m_color = color;
    m_rgbColor = colorFromText(color);
}

QPointF KQBaseShape::scaledPointAtIndex(qsizetype index)
{
    if (index < 0 || index >= m_transedPoints.size())
        return {};
    return m_transedPoints[index].scalePointWithBBScaleFactor(m_bbScaleFactor);
}

void KQBaseShape::clearPoints()
{
    if (m_transedPoints.size() >= kPointsFreedAside)
        Threads::runGlobal([dropped = std::move(m_transedPoints)] {});
    // The moved-from list is reset to a known empty state.
    m_transedPoints = {};
}

QColor KQBaseShape::colorFromText(const QString &text)
{
    const qsizetype open = text.indexOf(u'(');
    const qsizetype close = text.indexOf(u')');
    // The ")" is searched from the start of the text, so "x)(1,2,3)" finds it before the "(" and
    // gives black.
    if (open < 0 || close < open)
        return Qt::black;
    const QList<QStringView> parts = QStringView(text).mid(open + 1, close - open - 1).split(u',');
    if (parts.size() != 3)
        return Qt::black;
    // Each part is clamped after it is read, so "300" gives 255 and "-4" gives 0.
    const auto component = [](QStringView part) { return double(std::clamp<qint64>(JsonValue::textToInt(part), 0, 255)); };
    return ColorCustom::rgbColor(component(parts[0]), component(parts[1]), component(parts[2]));
}

void KQBaseShape::appendPointText(QByteArray &pointsText, double x, double y, qint64 timeMs)
{
    // Wide enough for two of the longest "%.0f" texts (309 digits and a sign).
    char buffer[704];
    const int length = std::snprintf(buffer, sizeof buffer, "%.0f,%.0f,%lld|", x, y, static_cast<long long>(timeMs));
    if (length > 0)
        pointsText.append(buffer, std::min<qsizetype>(length, qsizetype(sizeof buffer) - 1));
}

qint64 KQBaseShape::boardUnits(double value, double scale)
{
    if (!std::isfinite(scale) || scale <= 0)
        scale = 1;
    // At a scale of 0.5, a width of 3 becomes 6 board units, while a scale of 0 or NaN leaves it
    // at 3.
    return JsonValue::toInt(QJsonValue(value / scale));
}
