#include "classroom/KQLivingClassRoom.h"

#include "courses/KoUserAgroaInfo.h"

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

void KQLivingClassRoom::closeClassRoom()
{
    if (m_hasLeft)
        return;
    m_hasLeft = true;
    if (m_reLoadMainWebviewBlock)
        m_reLoadMainWebviewBlock();
    emit didLeaveClassRoom();
}
