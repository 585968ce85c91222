/*
 * Computes where section headers and page cells go. prepareLayout stacks sections top to bottom,
 * each a header followed by its cells wrapping into rows, and stores the frames. Every later query
 * reads those frames, so prepareLayout must run again whenever the width or the counts change.
 * layoutAttributesForElementsInRect adds the sticky part, moving each relevant header between the
 * top of the visible band and the end of its section's cells.
 */
#include "classroom/courseware/KoStickyHeaderFlowLayout.h"

#include <QSet>

#include <algorithm>
#include <cmath>

void KoStickyHeaderFlowLayout::prepareLayout(qreal width, const QList<int> &itemCounts)
{
    m_sections.clear();
    const qreal usable = width - sectionInset.left() - sectionInset.right();
    // Cells per row count only the spacing between cells: with a usable width of 430, cells 200
    // wide and spacing 10, floor(440 / 210) gives 2; there is at least one per row even when the
    // width is too small.
    const int perRow =
        std::max(1, int(std::floor((usable + minimumInteritemSpacing) / (itemSize.width() + minimumInteritemSpacing))));
    qreal y = 0;
    for (int section = 0; section < itemCounts.size(); ++section) {
        Section laid;
        laid.header = Attributes{Attributes::Kind::Header, section, 0, QRectF(0, y, width, headerHeight), 0};
        y += headerHeight + sectionInset.top();
        // A negative count is treated as an empty section.
        const int count = std::max(0, itemCounts[section]);
        for (int item = 0; item < count; ++item) {
            const int row = item / perRow;
            const int column = item % perRow;
            const QRectF frame(sectionInset.left() + column * (itemSize.width() + minimumInteritemSpacing),
                               y + row * (itemSize.height() + minimumLineSpacing), itemSize.width(),
                               itemSize.height());
            laid.items.append(Attributes{Attributes::Kind::Cell, section, item, frame, 0});
        }
        // Rows round up: 5 cells at 2 per row take 3 rows, adding three cell heights and two line
        // spacings.
        const int rows = (count + perRow - 1) / perRow;
        if (rows > 0)
            y += rows * itemSize.height() + (rows - 1) * minimumLineSpacing;
        y += sectionInset.bottom();
        m_sections.append(laid);
    }
    // The content height is where the last section's bottom inset ends; with no sections it is 0.
    m_contentSize = QSizeF(width, y);
}

QList<KoStickyHeaderFlowLayout::Attributes> KoStickyHeaderFlowLayout::flowAttributesInRect(const QRectF &rect) const
{
    QList<Attributes> found;
    for (const Section &section : m_sections) {
        if (section.header.frame.intersects(rect))
            found.append(section.header);
        for (const Attributes &item : section.items) {
            if (item.frame.intersects(rect))
                found.append(item);
        }
    }
    return found;
}

std::optional<KoStickyHeaderFlowLayout::Attributes> KoStickyHeaderFlowLayout::headerAttributes(int section) const
{
    if (section < 0 || section >= m_sections.size())
        return std::nullopt;
    return m_sections[section].header;
}

std::optional<KoStickyHeaderFlowLayout::Attributes> KoStickyHeaderFlowLayout::itemAttributes(int section,
                                                                                            int item) const
{
    if (section < 0 || section >= m_sections.size() || item < 0 || item >= m_sections[section].items.size())
        return std::nullopt;
    return m_sections[section].items[item];
}

qreal KoStickyHeaderFlowLayout::pinnedHeaderY(const QRectF &firstItem, const QRectF &lastItem, qreal headerHeight,
                                              qreal visibleTop)
{
    // The header sits above the first cell, follows the visible top once that passes it, and stops
    // when its bottom reaches the last cell's bottom. For example, first top 100, height 30, last
    // bottom 400 and visible top 390 give min(390, 370) = 370.
    return std::min(std::max(firstItem.top() - headerHeight, visibleTop), lastItem.bottom() - headerHeight);
}

QList<KoStickyHeaderFlowLayout::Attributes>
KoStickyHeaderFlowLayout::layoutAttributesForElementsInRect(const QRectF &rect, qreal visibleTop) const
{
    QList<Attributes> result = flowAttributesInRect(rect);
    QSet<int> sectionsWithCells;
    QSet<int> sectionsWithHeaders;
    for (const Attributes &attributes : result) {
        if (attributes.kind == Attributes::Kind::Cell)
            sectionsWithCells.insert(attributes.section);
        else
            sectionsWithHeaders.insert(attributes.section);
    }
    // Sections whose cells are visible but whose header has scrolled out still need their header,
    // so it can be pinned.
    for (int section : sectionsWithCells - sectionsWithHeaders) {
        if (const auto header = headerAttributes(section))
            result.append(*header);
    }
    for (Attributes &attributes : result) {
        if (attributes.kind != Attributes::Kind::Header)
            continue;
        const int count = int(m_sections[attributes.section].items.size());
        // A section without cells (a closed courseware) keeps its header in
        // its own place; pinning it against missing cells would lift it out
        // of sight.
        if (count == 0)
            continue;
        const QRectF first = itemAttributes(attributes.section, 0)->frame;
        const QRectF last = itemAttributes(attributes.section, count - 1)->frame;
        attributes.frame.moveTop(pinnedHeaderY(first, last, attributes.frame.height(), visibleTop));
        // Pinned headers are marked with kPinnedHeaderZIndex; the others keep 0.
        attributes.zIndex = kPinnedHeaderZIndex;
    }
    return result;
}
