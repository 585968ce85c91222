#pragma once

#include "foundation/ModelMapper.h"

// One participant of a lesson: RTC and signaling user id and display name.
struct KoUserAgoraModel {
    quint64 agoraUid = 0;
    QString name;

    KO_MODEL_FIELDS(agoraUid, name)
};
