#pragma once

#include "courses/CourseModel.h"
#include "courses/KQLivingClassInfo.h"
#include "courses/KoCoursewareInfo.h"
#include "courses/KoCoursewarePageInfo.h"
#include "network/DataProcessCenter.h"

#include <QVariantMap>

#include <functional>

// The requests that fetch lesson data for the classroom, each mapped to its
// models (coursewares and pages as new shared objects). Answers whose data has the wrong shape call neither callback;
// failures reach the failure callback as the request layer reports them.
// Callbacks run on the main thread and are dropped once the context is gone.
class KQCoursesModelManager
{
public:
    using FailureBlock = DataProcessCenter::FailureBlock;

    // Answers the started reply (see DataProcessCenter).
    static QNetworkReply *handleClassInfoWithParam(const QVariantMap &param, QObject *context,
                                                   std::function<void(const KQLivingClassInfo &)> success,
                                                   FailureBlock failure);
    // notAList, when given, runs for an answer whose data is not a list.
    static void handleCourseWareImagesWithParam(const QVariantMap &param, QObject *context,
                                                std::function<void(const QList<KoCoursewarePageInfoPtr> &)> success,
                                                FailureBlock failure, std::function<void()> notAList = {});
    static void handleCourseWareListWithParam(const QVariantMap &param, QObject *context,
                                              std::function<void(const QList<KoCoursewareInfoPtr> &)> success,
                                              FailureBlock failure);
    static void handleCourseWareInfoWithParam(const QVariantMap &param, QObject *context,
                                              std::function<void(const KoCoursewareInfoPtr &)> success,
                                              FailureBlock failure);
    static void startRecordServicesWith(const CourseModel &model, const KQLivingClassInfo &livingClassInfo,
                                        QObject *context, std::function<void(const QJsonValue &data)> success,
                                        FailureBlock failure);

    // The recording request's parameters: every value a text; a missing text
    // leaves its key out.
    static QVariantMap recordParameters(const CourseModel &model, const KQLivingClassInfo &livingClassInfo,
                                        quint64 selfAgoraUid, qint64 role);
};
