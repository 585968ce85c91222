#include "classroom/KQLivingClassRoom.h"

#include "courses/KoUserAgroaInfo.h"
#include "kits/signaling/AgoraAPI.h"

#include "VantikoConfig.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

void KQLivingClassRoom::setAgroaUidList(const KoClassAgoraUidList &agroaUidList)
{
    m_agroaUidList = agroaUidList;
    KoUserAgroaInfo::shareRole().setAgroaUidList(agroaUidList);
}

void KQLivingClassRoom::loadView()
{
    auto *view = new QWidget;
    auto *layout = new QVBoxLayout(view);
    auto *label = new QLabel(QStringLiteral("课堂窗口尚未完成"), view);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPixelSize(24);
    label->setFont(font);
    const CourseValueModel &card = m_courseModel.value;
    auto *lesson = new QLabel(view);
    lesson->setTextFormat(Qt::PlainText);
    lesson->setAlignment(Qt::AlignCenter);
    lesson->setText(QStringLiteral("%1-%2  %3 %4-%5")
                        .arg(card.grade, card.subject, card.courseDate, card.startTime, card.endTime));
    auto *leave = new QPushButton(QStringLiteral("离开课堂"), view);
    connect(leave, &QPushButton::clicked, this, &KQLivingClassRoom::closeClassRoom);
    layout->addStretch();
    layout->addWidget(label);
    layout->addWidget(lesson);
    layout->addWidget(leave, 0, Qt::AlignCenter);
    layout->addStretch();
    setView(view);
}

void KQLivingClassRoom::viewDidLoad()
{
    KoBaseViewController::viewDidLoad();
    const QString appId = QString::fromUtf8(VantikoConfig::kAppId);
    m_inst = AgoraAPI::getInstanceWithoutMedia(appId);
    const qint64 uid = m_agroaUidList.stuAgoraUid();
    m_inst->login2(appId, QString::number(uid), m_livingClassInfo.signalingKey, quint32(uid), QString(), 30, 3);
    m_inst->setOnLoginSuccess([inst = m_inst, channel = m_livingClassInfo.signallingChannelId] {
        inst->channelJoin(channel);
    });
}

void KQLivingClassRoom::closeClassRoom()
{
    if (m_hasLeft)
        return;
    m_hasLeft = true;
    if (m_reLoadMainWebviewBlock)
        m_reLoadMainWebviewBlock();
    if (m_inst) {
        m_inst->clearCallbacks();
        m_inst->channelLeave(m_livingClassInfo.signallingChannelId);
        m_inst->logout();
        m_inst = nullptr;
    }
    emit didLeaveClassRoom();
}
