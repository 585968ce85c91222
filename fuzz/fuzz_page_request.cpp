// The decoding of what the course-list page posts: any text gives a request
// type from the known list, and a lesson entry always names its lesson.

#include "foundation/JsonValue.h"
#include "home/CourseListRequest.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString body = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const CourseListRequest request = CourseListRequest::resolve(body);
    switch (request.type) {
    case CourseListRequest::None:
    case CourseListRequest::EmptyBody:
    case CourseListRequest::DeviceTest:
    case CourseListRequest::UpLoadFile:
    case CourseListRequest::LogOut:
    case CourseListRequest::Feedback:
    case CourseListRequest::AboutUs:
    case CourseListRequest::ChangeHeaderIcon:
    case CourseListRequest::AddDropTarget:
    case CourseListRequest::RemoveDropTarget:
    case CourseListRequest::DownloadFile:
        break;
    case CourseListRequest::EnterLesson:
        if (JsonValue::toText(request.data.value(QStringLiteral("courseUuid"))).isEmpty())
            std::abort();
        break;
    default:
        std::abort();
    }
    if ((request.type == CourseListRequest::EmptyBody) != body.isEmpty())
        std::abort();
    return 0;
}
