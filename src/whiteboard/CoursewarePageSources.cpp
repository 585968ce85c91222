/*
 * Connects the two source interfaces to concrete back ends: page lists come from
 * KQCoursesModelManager and page images from the shared ImageLoader. Each factory call returns a
 * new adapter that holds no state of its own.
 */
#include "whiteboard/CoursewarePageSources.h"

#include "courses/KQCoursesModelManager.h"
#include "foundation/ImageLoader.h"

namespace {

class ServicePageList : public CoursewarePageListSource
{
public:
    void fetchPages(const QString &coursewareUuid, QObject *context, std::function<void(const Pages &)> done,
                    std::function<void()> failed) override
    {
        // Both the error callback, whose message and code are ignored, and the last callback end
        // in failed.
        KQCoursesModelManager::handleCourseWareImagesWithParam(
            {{QStringLiteral("coursewareUuid"), coursewareUuid}}, context, std::move(done),
            [failed](const QString &, int) { failed(); }, failed);
    }
};

class LoaderImages : public PageImageSource
{
public:
    void loadImage(const QUrl &url, QObject *context, std::function<void(const QImage &, bool)> done) override
    {
        ImageLoader::shared().loadImage(url, context, std::move(done));
    }
};

} // namespace

std::shared_ptr<CoursewarePageListSource> CoursewarePageListSource::service()
{
    return std::make_shared<ServicePageList>();
}

std::shared_ptr<PageImageSource> PageImageSource::imageLoader()
{
    return std::make_shared<LoaderImages>();
}
