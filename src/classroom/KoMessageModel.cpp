/*
 * Builds chat line models and derives each line's role name and row height; the height is computed
 * once, when the text size is stored.
 */
#include "classroom/KoMessageModel.h"

KoMessageModel KoMessageModel::messageModelWithMsgType(qint64 roleType, const QString &msg)
{
    KoMessageModel model;
    model.m_roleType = roleType;
    model.m_msg = msg;
    return model;
}

QString KoMessageModel::roleName() const
{
    switch (m_roleType) {
    case 0: return QStringLiteral("老师");
    case 1: return QStringLiteral("我");
    case 2: return QStringLiteral("教学监课");
    case 3: return QStringLiteral("课程顾问");
    case 4: return QStringLiteral("班主任");
    default: return {};
    }
}

void KoMessageModel::setMsgSize(const QSizeF &size)
{
    m_msgSize = size;
    const double top = isOwn() ? 25 : 37;
    const double text = size.height() > 0 ? size.height() + 10 : 29;
    // Example: an own line whose text is 40 high gives 25 + 50 + 10 = 85; another's line not yet
    // measured (height 0) gives 37 + 29 + 10 = 76.
    m_cellHeight = top + text + 10;
}
