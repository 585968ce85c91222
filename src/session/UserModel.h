#pragma once

#include "foundation/ModelMapper.h"

#include <QString>

// The "data" object of the login answer; its JSON keys are the member names.
struct UserModel
{
    QString token;
    QString userName;
    QString userType;
    QString phone;
    QString password;
    QString deviceType;
    QString deviceId;
    bool registerIMFlag = false;
    QString userUuid;
    quint64 agoraUid = 0;
    QString loginName;
    bool isFirst = false;

    KO_MODEL_FIELDS(token, userName, userType, phone, password, deviceType, deviceId, registerIMFlag, userUuid,
                    agoraUid, loginName, isFirst)
};
