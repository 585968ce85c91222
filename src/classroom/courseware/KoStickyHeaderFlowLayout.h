#pragma once

#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// A vertical flow layout of sections, each a header over a wrapping grid of
// equal cells, whose headers stay pinned to the visible top while their
// section scrolls under them and are pushed up by the end of their section.
// It computes frames only; the view places its widgets by them.
class KoStickyHeaderFlowLayout
{
public:
    struct Attributes
    {
        enum class Kind { Cell, Header };
        Kind kind = Kind::Cell;
        int section = 0;
        int item = 0; // 0 for a header
        QRectF frame;
        int zIndex = 0;
    };

    static constexpr int kPinnedHeaderZIndex = 99;

    QSizeF itemSize{200, 100};
    qreal minimumInteritemSpacing = 10;
    qreal minimumLineSpacing = 5;
    QMarginsF sectionInset{0, 0, 0, 10}; // left, top, right, bottom
    qreal headerHeight = 30;

    // Lays out sections of these cell counts across the width.
    void prepareLayout(qreal width, const QList<int> &itemCounts);
    QSizeF collectionViewContentSize() const { return m_contentSize; }

    // The plain flow frames of every element that meets the rect.
    QList<Attributes> flowAttributesInRect(const QRectF &rect) const;
    std::optional<Attributes> headerAttributes(int section) const;
    std::optional<Attributes> itemAttributes(int section, int item) const;

    // The flow frames in the rect, with the header of every section that has
    // a cell there added, and every header pinned (visibleTop: the top of the
    // visible part of the document).
    QList<Attributes> layoutAttributesForElementsInRect(const QRectF &rect, qreal visibleTop) const;

    static bool shouldInvalidateLayoutForBoundsChange(const QRectF &newBounds, const QRectF &currentBounds)
    {
        return newBounds != currentBounds;
    }

    // The pinned header's y: at the visible top while its section is there,
    // never above its own place, never below the section's last cell.
    static qreal pinnedHeaderY(const QRectF &firstItem, const QRectF &lastItem, qreal headerHeight, qreal visibleTop);

private:
    struct Section
    {
        Attributes header;
        QList<Attributes> items;
    };
    QList<Section> m_sections;
    QSizeF m_contentSize;
};
