#include "classroom/KQLivingClassRoom.h"

#include "app/AppDelegate.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

void KQLivingClassRoom::loadView()
{
    auto *view = new QWidget;
    auto *layout = new QVBoxLayout(view);
    auto *label = new QLabel(QStringLiteral("课堂窗口尚未完成"), view);
    label->setAlignment(Qt::AlignCenter);
    auto *leave = new QPushButton(QStringLiteral("离开课堂"), view);
    connect(leave, &QPushButton::clicked, this, &KQLivingClassRoom::closeClassRoom);
    layout->addWidget(label);
    layout->addWidget(leave, 0, Qt::AlignCenter);
    setView(view);
}

void KQLivingClassRoom::closeClassRoom()
{
    if (AppDelegate *delegate = AppDelegate::shared())
        delegate->leaveClassRoom();
}
