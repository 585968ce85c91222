/*
 * Builds the start page from the view's width and height: a heading, a multi-line checklist, and a
 * start button near the bottom.
 */
#include "devicetest/KoOriginView.h"

#include "devicetest/DeviceTestStyle.h"
#include "ui/KoBaseButton.h"
#include "ui/KoLabel.h"
#include "ui/ViewLayout.h"

void KoOriginView::setUpSubViews()
{
    KoFlippedView::setUpSubViews();
    const qreal w = width();
    const qreal h = height();
    m_labelTitle = DeviceTestStyle::hintLabel(QStringLiteral("请您在检测前做好如下准备："), this);
    ViewLayout::setFrame(m_labelTitle, QRectF(40, 40, w - 40, 40));

    m_labelContent = DeviceTestStyle::coloredLabel(QString(), this, 14, Qt::black);
    m_labelContent->setLineMode(KoLabel::LineMode::MultiLine);
    m_labelContent->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_labelContent->setText(QStringLiteral("1. 保证您的网络连接正常\n\n2. 打开您的摄像头\n\n3. 插好耳机并佩戴，或者打开电脑的扬声器\n\n"
                                           "4. 请插好您的麦克风"));
    // Leaves 80 above for the heading and 80 below; a 350-high view gives the list 190.
    ViewLayout::setFrame(m_labelContent, QRectF(40, 80, w - 40, h - 80 - 80));

    m_buttonStartTest = DeviceTestStyle::answerButton(QStringLiteral("开始检测"), this);
    // Its top sits 100 above the view's bottom, leaving 60 beneath it.
    ViewLayout::setFrame(m_buttonStartTest, QRectF((w - 120) / 2, h - 60 - 40, 120, 40));
}
