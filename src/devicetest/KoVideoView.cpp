/*
 * The camera step's page. Below the inherited device list it stacks a centred question label, a
 * 200×100 video area and the answer buttons, each placed from the bottom of the one above.
 */
#include "devicetest/KoVideoView.h"

#include "devicetest/DeviceTestStyle.h"
#include "ui/KoLabel.h"
#include "ui/ViewLayout.h"

#include <QComboBox>

QString KoVideoView::typeText() const
{
    return QStringLiteral("请选择摄像头设备");
}

void KoVideoView::setUpSubViews()
{
    KoDeviceListPage::setUpSubViews();
    const qreal w = width();
    m_labelPlay = DeviceTestStyle::hintLabel(QStringLiteral("能否看到视频"), this, Qt::AlignCenter);
    ViewLayout::setFrame(m_labelPlay, QRectF(0, ViewLayout::bottom(comboBox()) + 40, w, 40));
    m_viewVideo = new QWidget(this);
    ViewLayout::setFrame(m_viewVideo, QRectF((w - 200) / 2, ViewLayout::bottom(m_labelPlay), 200, 100));
    placeAnswerButtons(ViewLayout::bottom(m_viewVideo) + 20);
}
