/*
 * Keeps the blank-board tab state as plain numbers and calls its Listener as it changes. Free
 * numbers live in m_tagsArr; they move to m_tabs on add and go back on close. m_selectedTag tracks
 * the current tab and each Tab's itemSelected its look. Every add and close recomputes whether the
 * add button shows. The frame helpers turn positions into rectangles.
 */
#include "classroom/courseware/KoBlankBoardTabs.h"

#include <algorithm>

KoBlankBoardTabs::KoBlankBoardTabs(Listener *listener)
    : m_listener(listener)
{
}

KoBlankBoardTabs::Tab *KoBlankBoardTabs::tabWithTag(int tag)
{
    const auto it = std::find_if(m_tabs.begin(), m_tabs.end(), [tag](const Tab &tab) { return tab.tag == tag; });
    return it == m_tabs.end() ? nullptr : &*it;
}

int KoBlankBoardTabs::positionOfTag(int tag) const
{
    for (int position = 0; position < m_tabs.size(); ++position) {
        if (m_tabs[position].tag == tag)
            return position;
    }
    return -1;
}

void KoBlankBoardTabs::updateAddButton()
{
    // Full at or above the limit: with 3 allowed, 3 tabs hide the button and 2 show it.
    m_addButtonHidden = currentBBCount() >= m_availableBBSCount;
}

void KoBlankBoardTabs::setAvailableBBSCount(int count)
{
    m_availableBBSCount = count;
    updateAddButton();
}

int KoBlankBoardTabs::blankBoardItemWithTag()
{
    if (m_tagsArr.isEmpty())
        return kNoFreeTag;
    // Closed numbers are appended, so sorting first returns the smallest: after closing 2 and then
    // 1, the pool [2, 1] gives 1.
    std::sort(m_tagsArr.begin(), m_tagsArr.end());
    return m_tagsArr.takeFirst();
}

int KoBlankBoardTabs::addNewBlankBoard()
{
    const int tag = blankBoardItemWithTag();
    if (tag == kNoFreeTag)
        return 0;
    m_tabs.append(Tab{tag, false});
    // Keeps tabs in number order, so a reused 1 lands before 2 and 3.
    std::sort(m_tabs.begin(), m_tabs.end(), [](const Tab &a, const Tab &b) { return a.tag < b.tag; });
    // tabMade comes before the selection so the owner's widget exists for tabSelected; tabAdded
    // comes last.
    m_listener->tabMade(tag);
    updateAddButton();
    selectBlankBoard(tag);
    m_listener->tabAdded(tag);
    return tag;
}

void KoBlankBoardTabs::selectBlankBoard(int tag)
{
    if (m_selectedTag != 0 && m_selectedTag == tag) {
        // The selected tab again: only when a courseware page is shown in
        // place of its board does its board come back.
        if (!m_listener->currentBlankBoardIsCourseware())
            return;
        // Restores the look, which resetLastSelectedBBItemState(false) may have cleared.
        tabWithTag(tag)->itemSelected = true;
        m_listener->tabSelected(tag);
        return;
    }
    Tab *given = tabWithTag(tag);
    // An unknown tag, or 0, leaves the selection as it was but still reports tabSelected(0).
    if (given) {
        given->itemSelected = true;
        if (Tab *previous = tabWithTag(m_selectedTag))
            previous->itemSelected = false;
        m_selectedTag = tag;
    }
    m_listener->tabSelected(given ? tag : 0);
}

void KoBlankBoardTabs::blankBoardItemDelete(int tag)
{
    const auto it = std::find_if(m_tabs.begin(), m_tabs.end(), [tag](const Tab &tab) { return tab.tag == tag; });
    if (it == m_tabs.end())
        return;
    m_tabs.erase(it);
    // The number goes back to the pool for the next add.
    m_tagsArr.append(tag);
    const bool wasSelected = m_selectedTag == tag;
    if (wasSelected)
        m_selectedTag = 0;
    m_listener->tabRemoved(tag);
    updateAddButton();
    if (!m_tabs.isEmpty()) {
        if (wasSelected)
            selectBlankBoard(m_tabs.first().tag);
        return;
    }
    // With no tabs left, tabSelected(0) lets the owner drop the board, and noTabLeft follows.
    selectBlankBoard(0);
    m_listener->noTabLeft();
}

void KoBlankBoardTabs::resetLastSelectedBBItemState(bool selected)
{
    Tab *tab = tabWithTag(m_selectedTag);
    if (!tab)
        return;
    tab->itemSelected = selected;
    // This takes selectBlankBoard's reselection path, which reaches the listener only while a
    // courseware page is shown.
    if (selected)
        selectBlankBoard(m_selectedTag);
}

QRectF KoBlankBoardTabs::itemFrame(int position)
{
    // Position 2 starts at 2 × (100 + 3) = 206.
    return QRectF(position * (kItemWidth + kItemGap), 0, kItemWidth, kItemHeight);
}

QRectF KoBlankBoardTabs::addButtonFrame() const
{
    if (m_tabs.isEmpty())
        return itemFrame(0);
    const QRectF last = itemFrame(int(m_tabs.size()) - 1);
    // Full: the hidden button waits where the last tab is.
    if (currentBBCount() == m_availableBBSCount)
        return QRectF(last.x(), 0, kItemWidth, kItemHeight);
    return QRectF(last.x() + last.width() + kItemGap, 0, kItemWidth, kItemHeight);
}
