#pragma once

#include "courses/KoCoursewarePageInfo.h"
#include "foundation/ModelMapper.h"

#include <memory>

class KoCoursewareInfo;
using KoCoursewareInfoPtr = std::shared_ptr<KoCoursewareInfo>;

// One courseware (a document converted to page images), with its pages, which
// of them is selected and the page size. A courseware and its pages are shared,
// never copied: the lesson's courseware list owns them, and the boards, the
// canvas and the list all read and change the same objects.
class KoCoursewareInfo
{
public:
    KoCoursewareInfo() = default;
    KoCoursewareInfo(const KoCoursewareInfo &) = delete;
    KoCoursewareInfo &operator=(const KoCoursewareInfo &) = delete;

    QString coursewareUuid;
    QString teacherUuid;
    QString coursewareUrl;
    QString coursewareName;
    qint64 pageNum = 0;
    qint64 converStatus = 0;
    bool isOpen = false; // the courseware's section is expanded in the list
    QList<KoCoursewarePageInfoPtr> coursewarePages;

    KO_MODEL_FIELDS(coursewareUuid, teacherUuid, coursewareUrl, coursewareName, pageNum, converStatus, isOpen,
                    coursewarePages)

    static KoCoursewareInfoPtr coursewareInfoWith(const QString &uuid, const QString &name);

    // Index of the selected page; -1 when none.
    qint64 selectedPageNum() const { return m_selectedPageNum; }
    // The selected page; null when none is selected or the pages were replaced
    // by fewer since.
    KoCoursewarePageInfoPtr selectedPage() const;

    // Selects the page at the index and moves the pages' selected flags; an
    // index outside the pages is ignored.
    void selectedPageNumber(qint64 index);

    // The page size: a size set above, else the first page's, else 0.
    double pageWidth() const;
    double pageHeight() const;
    void setPageWidth(double width) { m_pageWidth = width; }
    void setPageHeight(double height) { m_pageHeight = height; }

private:
    bool isPageIndex(qint64 index) const { return index >= 0 && index < coursewarePages.size(); }

    qint64 m_selectedPageNum = -1;
    double m_pageWidth = 0;
    double m_pageHeight = 0;
};
