#pragma once

#include "foundation/ModelMapper.h"

// Participant ids in an older form, kept for completeness; nothing uses it.
struct KQCourseAgroaUidList {
    quint64 teaAgoraUid = 0;
    quint64 stuAgoraUid = 0;
    quint64 patAgoraUid = 0;
    quint64 ccAgoraUid = 0;
    quint64 crAgoraUid = 0;
    QList<quint64> tsAgoraUidList;
    QList<quint64> qcAgoraUidList;

    KO_MODEL_FIELDS(teaAgoraUid, stuAgoraUid, patAgoraUid, ccAgoraUid, crAgoraUid, tsAgoraUidList, qcAgoraUidList)
};
