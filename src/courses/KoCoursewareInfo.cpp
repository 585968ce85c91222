/*
 * Builds coursewares and keeps the selection and the page size in step with the shared page list.
 */
#include "courses/KoCoursewareInfo.h"

KoCoursewareInfoPtr KoCoursewareInfo::coursewareInfoWith(const QString &uuid, const QString &name)
{
    auto info = std::make_shared<KoCoursewareInfo>();
    info->coursewareUuid = uuid;
    info->coursewareName = name;
    return info;
}

KoCoursewarePageInfoPtr KoCoursewareInfo::selectedPage() const
{
    // The index is checked again on each read because the page list may have been replaced by a
    // shorter one since it was stored.
    return isPageIndex(m_selectedPageNum) ? coursewarePages[m_selectedPageNum] : nullptr;
}

void KoCoursewareInfo::selectedPageNumber(qint64 index)
{
    if (!isPageIndex(index))
        return;
    // When the index is already the selected one, this clears its flag and the next line sets it
    // again.
    if (const KoCoursewarePageInfoPtr previous = selectedPage())
        previous->isSelected = false;
    coursewarePages[index]->isSelected = true;
    m_selectedPageNum = index;
}

double KoCoursewareInfo::pageWidth() const
{
    if (m_pageWidth != 0 || coursewarePages.isEmpty())
        return m_pageWidth;
    return coursewarePages.first()->width;
}

double KoCoursewareInfo::pageHeight() const
{
    if (m_pageHeight != 0 || coursewarePages.isEmpty())
        return m_pageHeight;
    return coursewarePages.first()->height;
}
