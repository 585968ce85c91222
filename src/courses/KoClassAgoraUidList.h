#pragma once

#include "courses/KoUserAgoraModel.h"
#include "foundation/ModelMapper.h"

// A lesson's participants. A member missing from the JSON stays an empty entry,
// so its id reads 0 and its name a null text.
class KoClassAgoraUidList
{
public:
    KoUserAgoraModel teaUser; // teacher, role 0
    KoUserAgoraModel stuUser; // student, role 1
    KoUserAgoraModel ccUser;  // course consultant, role 3
    KoUserAgoraModel crUser;  // class teacher, role 4
    KoUserAgoraModel patUser;
    KoUserAgoraModel technicalAssistance;
    QList<KoUserAgoraModel> tsUserList;
    QList<KoUserAgoraModel> qcUserList;

    KO_MODEL_FIELDS(teaUser, stuUser, ccUser, crUser, patUser, technicalAssistance, tsUserList, qcUserList)

    qint64 teaAgoraUid() const { return qint64(teaUser.agoraUid); }
    qint64 stuAgoraUid() const { return qint64(stuUser.agoraUid); }
    qint64 ccAgoraUid() const { return qint64(ccUser.agoraUid); }
    qint64 crAgoraUid() const { return qint64(crUser.agoraUid); }
    qint64 patAgoraUid() const { return qint64(patUser.agoraUid); }

    QString teaUserName() const { return teaUser.name; }
    QString stuUserName() const { return stuUser.name; }
    QString ccUserName() const { return ccUser.name; }
    QString crUserName() const { return crUser.name; }
    QString patUserName() const { return patUser.name; }

    // The ids of the two observer lists, in order.
    QList<quint64> tsAgoraUidList() const { return agoraUids(tsUserList); }
    QList<quint64> qcAgoraUidList() const { return agoraUids(qcUserList); }

private:
    static QList<quint64> agoraUids(const QList<KoUserAgoraModel> &users)
    {
        QList<quint64> ids;
        ids.reserve(users.size());
        for (const KoUserAgoraModel &user : users)
            ids.append(user.agoraUid);
        return ids;
    }
};
