#include "courses/KQCoursesModelManager.h"

#include "courses/KoUserAgroaInfo.h"

#include <cmath>

namespace {

const QString kRoomApi = QStringLiteral("client/course/iosGetCourseRoom");
const QString kPageListApi = QStringLiteral("client/courseware/iosGetCoursewareImageList");
const QString kCoursewareListApi = QStringLiteral("client/courseware/getCoursewareListByJson");
const QString kRecordApi = QStringLiteral("client/course/record");

void insertText(QVariantMap &params, const QString &key, const QString &value)
{
    if (!value.isNull())
        params.insert(key, value);
}

} // namespace

QNetworkReply *KQCoursesModelManager::handleClassInfoWithParam(const QVariantMap &param, QObject *context,
                                                               std::function<void(const KQLivingClassInfo &)> success,
                                                               FailureBlock failure)
{
    return DataProcessCenter::postMethodWithAPI(
        kRoomApi, param, context,
        [success](const QJsonValue &data, const QString &) {
            if (data.isObject() && success)
                success(ModelMapper::fromJson<KQLivingClassInfo>(data.toObject()));
        },
        std::move(failure));
}

void KQCoursesModelManager::handleCourseWareImagesWithParam(
    const QVariantMap &param, QObject *context, std::function<void(const QList<KoCoursewarePageInfo> &)> success,
    FailureBlock failure)
{
    DataProcessCenter::postMethodWithAPI(
        kPageListApi, param, context,
        [success](const QJsonValue &data, const QString &) {
            if (data.isArray() && success)
                success(ModelMapper::listFromJson<KoCoursewarePageInfo>(data.toArray()));
        },
        std::move(failure));
}

void KQCoursesModelManager::handleCourseWareListWithParam(
    const QVariantMap &param, QObject *context, std::function<void(const QList<KoCoursewareInfo> &)> success,
    FailureBlock failure)
{
    DataProcessCenter::postWithAPI<KoCoursewareInfo>(
        kCoursewareListApi, param, context,
        [success](const DataProcessCenter::ModelResult<KoCoursewareInfo> &result) {
            if (const auto *list = std::get_if<QList<KoCoursewareInfo>>(&result); list && success)
                success(*list);
        },
        std::move(failure));
}

void KQCoursesModelManager::handleCourseWareInfoWithParam(const QVariantMap &param, QObject *context,
                                                          std::function<void(const KoCoursewareInfo &)> success,
                                                          FailureBlock failure)
{
    DataProcessCenter::postWithAPI<KoCoursewareInfo>(
        kCoursewareListApi, param, context,
        [success](const DataProcessCenter::ModelResult<KoCoursewareInfo> &result) {
            if (const auto *info = std::get_if<KoCoursewareInfo>(&result); info && success)
                success(*info);
        },
        std::move(failure));
}

QVariantMap KQCoursesModelManager::recordParameters(const CourseModel &model, const KQLivingClassInfo &livingClassInfo,
                                                    quint64 selfAgoraUid, qint64 role)
{
    QVariantMap params;
    insertText(params, QStringLiteral("courseUuid"), model.courseUuid);
    params.insert(QStringLiteral("recordId"), QString::number(livingClassInfo.recordId));
    insertText(params, QStringLiteral("commChannelId"), livingClassInfo.commChannelId);
    insertText(params, QStringLiteral("signallingChannelId"), livingClassInfo.signallingChannelId);
    params.insert(QStringLiteral("recordRoleUid"), QString::number(selfAgoraUid));
    params.insert(QStringLiteral("recordRole"), QString::number(role));
    // Seconds from the server's clock to the lesson's scheduled end.
    const QDateTime end = model.detailEndtDate();
    const double endSeconds = end.isValid() ? double(end.toMSecsSinceEpoch()) / 1000.0 : 0.0;
    const double idle = endSeconds - double(livingClassInfo.sysTime) * 0.001;
    params.insert(QStringLiteral("idleLimitSec"), QString::number(qint64(std::trunc(idle))));
    return params;
}

void KQCoursesModelManager::startRecordServicesWith(const CourseModel &model, const KQLivingClassInfo &livingClassInfo,
                                                    QObject *context, std::function<void(const QJsonValue &)> success,
                                                    FailureBlock failure)
{
    KoUserAgroaInfo &room = KoUserAgroaInfo::shareRole();
    const QVariantMap params = recordParameters(model, livingClassInfo, room.selfAgoraUid(), room.userAgroaRole());
    DataProcessCenter::postMethodWithAPI(
        kRecordApi, params, context,
        [success](const QJsonValue &data, const QString &) {
            if (success)
                success(data);
        },
        std::move(failure));
}
