/*
 * Holds the process-wide pen state. The tool setters reset the width and size row only when the
 * mode actually changes, so choosing the same tool again keeps the width the user picked. Colour,
 * colour text and colour index change together through setColorIndex, which reads the two parallel
 * tables. sharePen hands out a function-local static unless a test override has been set.
 */
#include "whiteboard/KoPenModel.h"

namespace {
std::atomic<KoPenModel *> g_sharedOverride{nullptr};
}

KoPenModel::KoPenModel()
{
    resetTool();
}

KoPenModel &KoPenModel::sharePen()
{
    // The override is read on every call, so setting or clearing it takes effect at once; null
    // falls back to the static instance.
    if (KoPenModel *instance = g_sharedOverride.load())
        return *instance;
    static KoPenModel instance;
    return instance;
}

void KoPenModel::setSharedForTests(KoPenModel *instance)
{
    g_sharedOverride = instance;
}

QList<QColor> KoPenModel::standardColors()
{
    // This list and standardColorStrings are parallel by index; index 4 is black in both, matching
    // kDefaultColorIndex.
    return {QColor::fromRgb(255, 0, 0),   QColor::fromRgb(51, 117, 150), QColor::fromRgb(0, 255, 0),
            QColor::fromRgb(255, 255, 0), QColor::fromRgb(0, 0, 0),      QColor::fromRgb(255, 255, 255)};
}

QStringList KoPenModel::standardColorStrings()
{
    return {"(255,0,0)", "(51,117,150)", "(0,255,0)", "(255,255,0)", "(0,0,0)", "(255,255,255)"};
}

QFont KoPenModel::noteFont(int pixelSize)
{
    QFont font;
    font.setPixelSize(pixelSize);
    return font;
}

void KoPenModel::resetTool()
{
    m_drawMode = kPenMode;
    m_lineWidth = kPenWidth;
    m_sizeIndex = kDefaultSizeIndex;
    // The colour tables are filled by their member initialisers before the constructor body runs,
    // so this lookup succeeds on construction.
    setColorIndex(kDefaultColorIndex);
}

void KoPenModel::resetPen()
{
    resetTool();
    // Drawing is forbidden only after a reset; a newly constructed pen starts with authDraw true.
    m_authDraw = false;
}

void KoPenModel::setPointsPen()
{
    // Coming from another mode resets the width to 3 and the size row to 2. Choosing the pen while
    // already in pen mode keeps the current width.
    if (m_drawMode != kPenMode) {
        m_sizeIndex = kDefaultSizeIndex;
        m_lineWidth = kPenWidth;
    }
    m_drawMode = kPenMode;
}

void KoPenModel::setEraserPen()
{
    if (m_drawMode != kEraserMode) {
        m_sizeIndex = kDefaultSizeIndex;
        m_lineWidth = kEraserWidth;
    }
    m_drawMode = kEraserMode;
}

void KoPenModel::setNotePen()
{
    if (m_drawMode != kTextMode) {
        m_sizeIndex = kDefaultSizeIndex;
        // The note font is set only on entering text mode, so font() stays empty until then.
        m_font = noteFont(kNoteFontPixelSize);
    }
    m_drawMode = kTextMode;
}

void KoPenModel::setShapePen(const QString &drawMode)
{
    m_drawMode = drawMode;
    // Every shape tool resets the width to 3, even when already in that mode, and leaves the size
    // row alone.
    m_lineWidth = kPenWidth;
}

void KoPenModel::setCirclePen()
{
    setShapePen(kEllipseMode);
}

void KoPenModel::setRectPen()
{
    setShapePen(kRectMode);
}

void KoPenModel::setLinePen()
{
    setShapePen(kLineMode);
}

void KoPenModel::setColorIndex(qint64 index)
{
    // The index is checked against both tables, since their setters can give them different
    // lengths; with six entries, index 6 is ignored.
    if (index < 0 || index >= m_defaultColors.size() || index >= m_colorStrings.size())
        return;
    m_colorIndex = index;
    m_color = m_defaultColors[index];
    m_colorString = m_colorStrings[index];
}
