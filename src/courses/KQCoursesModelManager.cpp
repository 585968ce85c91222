/*
 * Wraps the course endpoints. Each handler posts its parameters to one API through
 * DataProcessCenter::postMethodWithAPI and converts the reply's data with ModelMapper before
 * calling success. A reply whose data has the wrong JSON shape produces no success call; the
 * page-list handler calls notAList instead. Failures go to the caller's failure block as passed.
 * The record call builds its parameters from the lesson, the room info and the shared
 * KoUserAgroaInfo identity.
 */
#include "courses/KQCoursesModelManager.h"

#include "courses/KoUserAgroaInfo.h"

#include <cmath>

namespace {

const QString kRoomApi = QStringLiteral("client/course/iosGetCourseRoom");
const QString kPageListApi = QStringLiteral("client/courseware/iosGetCoursewareImageList");
// Both the courseware-list and single-courseware handlers post here, and each accepts only its own
// reply shape.
const QString kCoursewareListApi = QStringLiteral("client/courseware/getCoursewareListByJson");
const QString kRecordApi = QStringLiteral("client/course/record");

// A null QString is left out, while an empty but non-null one is still sent.
void insertText(QVariantMap &params, const QString &key, const QString &value)
{
    if (!value.isNull())
        params.insert(key, value);
}

} // namespace

// The only handler here that returns the request's reply.
QNetworkReply *KQCoursesModelManager::handleClassInfoWithParam(const QVariantMap &param, QObject *context,
                                                               std::function<void(const KQLivingClassInfo &)> success,
                                                               FailureBlock failure)
{
    return DataProcessCenter::postMethodWithAPI(
        kRoomApi, param, context,
        [success](const QJsonValue &data, const QString &) {
            // Non-object data is dropped: neither success nor failure is called.
            if (data.isObject() && success)
                success(ModelMapper::fromJson<KQLivingClassInfo>(data.toObject()));
        },
        std::move(failure));
}

void KQCoursesModelManager::handleCourseWareImagesWithParam(
    const QVariantMap &param, QObject *context, std::function<void(const QList<KoCoursewarePageInfoPtr> &)> success,
    FailureBlock failure, std::function<void()> notAList)
{
    DataProcessCenter::postMethodWithAPI(
        kPageListApi, param, context,
        [success, notAList](const QJsonValue &data, const QString &) {
            // A non-array reply calls notAList, when given, and never success.
            if (!data.isArray()) {
                if (notAList)
                    notAList();
                return;
            }
            if (success)
                success(ModelMapper::listFromJson<KoCoursewarePageInfoPtr>(data.toArray()));
        },
        std::move(failure));
}

void KQCoursesModelManager::handleCourseWareListWithParam(
    const QVariantMap &param, QObject *context, std::function<void(const QList<KoCoursewareInfoPtr> &)> success,
    FailureBlock failure)
{
    DataProcessCenter::postMethodWithAPI(
        kCoursewareListApi, param, context,
        [success](const QJsonValue &data, const QString &) {
            if (data.isArray() && success)
                success(ModelMapper::listFromJson<KoCoursewareInfoPtr>(data.toArray()));
        },
        std::move(failure));
}

void KQCoursesModelManager::handleCourseWareInfoWithParam(const QVariantMap &param, QObject *context,
                                                          std::function<void(const KoCoursewareInfoPtr &)> success,
                                                          FailureBlock failure)
{
    DataProcessCenter::postMethodWithAPI(
        kCoursewareListApi, param, context,
        [success](const QJsonValue &data, const QString &) {
            // Expects an object, so an array reply of the kind the list handler takes is ignored
            // here.
            if (data.isObject() && success)
                success(ModelMapper::sharedFromJson<KoCoursewareInfo>(data.toObject()));
        },
        std::move(failure));
}

QVariantMap KQCoursesModelManager::recordParameters(const CourseModel &model, const KQLivingClassInfo &livingClassInfo,
                                                    quint64 selfAgoraUid, qint64 role)
{
    QVariantMap params;
    insertText(params, QStringLiteral("courseUuid"), model.courseUuid);
    // recordId, uid and role are always sent, as decimal strings.
    params.insert(QStringLiteral("recordId"), QString::number(livingClassInfo.recordId));
    insertText(params, QStringLiteral("commChannelId"), livingClassInfo.commChannelId);
    insertText(params, QStringLiteral("signallingChannelId"), livingClassInfo.signallingChannelId);
    params.insert(QStringLiteral("recordRoleUid"), QString::number(selfAgoraUid));
    params.insert(QStringLiteral("recordRole"), QString::number(role));
    // Seconds from the server's clock to the lesson's scheduled end.
    const QDateTime end = model.detailEndtDate();
    // The end is turned into seconds, and an end that does not parse counts as 0.
    const double endSeconds = end.isValid() ? double(end.toMSecsSinceEpoch()) / 1000.0 : 0.0;
    // sysTime is in milliseconds. With the end at 1,000,000 s and sysTime 998,200,500, idle is
    // 1799.5, sent as 1799; truncation goes toward zero, so −12.7 is sent as −12.
    const double idle = endSeconds - double(livingClassInfo.sysTime) * 0.001;
    params.insert(QStringLiteral("idleLimitSec"), QString::number(qint64(std::trunc(idle))));
    return params;
}

void KQCoursesModelManager::startRecordServicesWith(const CourseModel &model, const KQLivingClassInfo &livingClassInfo,
                                                    QObject *context, std::function<void(const QJsonValue &)> success,
                                                    FailureBlock failure)
{
    KoUserAgroaInfo &room = KoUserAgroaInfo::shareRole();
    // The uid and role are read from the shared room info at call time.
    const QVariantMap params = recordParameters(model, livingClassInfo, room.selfAgoraUid(), room.userAgroaRole());
    DataProcessCenter::postMethodWithAPI(
        kRecordApi, params, context,
        [success](const QJsonValue &data, const QString &) {
            // The reply's data is passed on unchanged, whatever its shape.
            if (success)
                success(data);
        },
        std::move(failure));
}
