#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

// The drawing tool of the process: the draw mode of the next stroke, its colour
// (as a colour and as the "(r,g,b)" text shapes carry), line width, note font,
// the toolbar rows last chosen and whether the student may draw.
//
// Used on the main thread, except authDraw, which the board state also reads on
// a worker thread (an atomic).
class KoPenModel
{
public:
    // Draw-mode codes.
    static inline const QString kPenMode = QStringLiteral("01");
    static inline const QString kLineMode = QStringLiteral("02");
    static inline const QString kRectMode = QStringLiteral("03");
    static inline const QString kEllipseMode = QStringLiteral("04");
    static inline const QString kTextMode = QStringLiteral("05");
    static inline const QString kEraserMode = QStringLiteral("07");

    static constexpr qint64 kDefaultColorIndex = 4; // black
    static constexpr qint64 kDefaultSizeIndex = 2;
    static constexpr qint64 kPenWidth = 3;
    static constexpr qint64 kEraserWidth = 15;
    static constexpr int kNoteFontPixelSize = 21;

    KoPenModel();
    KoPenModel(const KoPenModel &) = delete;
    KoPenModel &operator=(const KoPenModel &) = delete;

    // The process-wide pen, made on first use.
    static KoPenModel &sharePen();
    static void setSharedForTests(KoPenModel *instance);

    // A new lesson: the black pen of width 3 with drawing forbidden until the
    // teacher grants it; the note font stays.
    void resetPen();

    // Tool choices of the toolbar.
    void setPointsPen();
    void setEraserPen();
    void setNotePen();
    void setShapePen(const QString &drawMode);
    void setCirclePen();
    void setRectPen();
    void setLinePen();
    // Picks colour and colour text from the tables; an index outside them is
    // ignored.
    void setColorIndex(qint64 index);

    // The note font of the given pixel size (the toolbar's 56, 35, 21).
    static QFont noteFont(int pixelSize);

    QString drawMode() const { return m_drawMode; }
    void setDrawMode(const QString &mode) { m_drawMode = mode; }
    QColor color() const { return m_color; }
    void setColor(const QColor &color) { m_color = color; }
    QString colorString() const { return m_colorString; }
    void setColorString(const QString &text) { m_colorString = text; }
    qint64 lineWidth() const { return m_lineWidth; }
    void setLineWidth(qint64 width) { m_lineWidth = width; }
    QString text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }
    // Empty until the text tool is first chosen.
    std::optional<QFont> font() const { return m_font; }
    void setFont(const std::optional<QFont> &font) { m_font = font; }
    qint64 sizeIndex() const { return m_sizeIndex; }
    void setSizeIndex(qint64 index) { m_sizeIndex = index; }
    qint64 colorIndex() const { return m_colorIndex; }
    qint64 shapeIndex() const { return 0; }
    bool authDraw() const { return m_authDraw; }
    void setAuthDraw(bool allowed) { m_authDraw = allowed; }

    QList<QColor> defaultColors() const { return m_defaultColors; }
    void setDefaultColors(const QList<QColor> &colors) { m_defaultColors = colors; }
    QStringList colorStrings() const { return m_colorStrings; }
    void setColorStrings(const QStringList &texts) { m_colorStrings = texts; }

    static QList<QColor> standardColors();
    static QStringList standardColorStrings();

private:
    void resetTool();

    QString m_drawMode;
    QColor m_color;
    QString m_colorString;
    qint64 m_lineWidth = 0;
    QString m_text;
    std::optional<QFont> m_font;
    qint64 m_sizeIndex = 0;
    qint64 m_colorIndex = 0;
    std::atomic<bool> m_authDraw{true};
    QList<QColor> m_defaultColors = standardColors();
    QStringList m_colorStrings = standardColorStrings();
};
