#pragma once

#include "courses/KoCoursewarePageInfo.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

// Where the courseware area gets a courseware's page list and a page's image.
// Every request ends in exactly one of its callbacks, on the main thread,
// unless the context is gone first.
class CoursewarePageListSource
{
public:
    using Pages = QList<KoCoursewarePageInfoPtr>;
    virtual ~CoursewarePageListSource() = default;
    // failed: the request failed, or its answer held no list.
    virtual void fetchPages(const QString &coursewareUuid, QObject *context, std::function<void(const Pages &)> done,
                            std::function<void()> failed) = 0;

    // The service's page-list request.
    static std::shared_ptr<CoursewarePageListSource> service();
};

class PageImageSource
{
public:
    virtual ~PageImageSource() = default;
    virtual void loadImage(const QUrl &url, QObject *context, std::function<void(const QImage &, bool ok)> done) = 0;

    // The process-wide image loader with its disk cache.
    static std::shared_ptr<PageImageSource> imageLoader();
};
