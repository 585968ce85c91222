/*
 * Lays out the computer page at fixed coordinates and turns fractions into percentage text and bar
 * values. The three reading rows share one helper that places a label with its bar beneath it.
 * Each update method passes its row's prefix to showPercent, which writes both the label and the
 * bar.
 */
#include "devicetest/KoComputerView.h"

#include "devicetest/DeviceTestStyle.h"
#include "devicetest/KoLHSlider.h"
#include "ui/BundleImage.h"
#include "ui/KoBaseButton.h"
#include "ui/KoImageView.h"
#include "ui/KoLabel.h"
#include "ui/ViewLayout.h"

namespace {

// "CPU占用：50.0%": always one decimal, with a dot whatever the locale.
void showPercent(KoLabel *label, KoLHSlider *bar, const QString &prefix, double fraction)
{
    // The bar's range is 0 to 100, so the same percent feeds the text and the bar: 0.1234 gives
    // "12.3%" and 12.34.
    const double percent = fraction * 100;
    label->setText(prefix + QString::number(percent, 'f', 1) + QLatin1Char('%'));
    bar->setDoubleValue(percent);
}

} // namespace

void KoComputerView::setUpSubViews()
{
    KoBaseTestView::setUpSubViews();
    const qreal w = width();
    // 84 points on the left for the icon column, and 20 on the right.
    const qreal textWidth = w - 104;

    m_icon = new KoImageView(this);
    m_icon->setImage(BundleImage::imageNamed(QStringLiteral("notify_ok")));
    ViewLayout::setFrame(m_icon, QRectF(20, 40, 44, 44));
    m_labelTitle = DeviceTestStyle::hintLabel(QStringLiteral("您的电脑运行情况良好"), this);
    ViewLayout::setFrame(m_labelTitle, QRectF(84, 40, textWidth, 40));

    // Each row is a 30-point label with a 20-point bar right under it. Rows start 50 points apart:
    // 80, 130, 180.
    const auto addReading = [&](const QString &text, qreal top, KoLabel *&label, KoLHSlider *&bar) {
        label = DeviceTestStyle::coloredLabel(text, this, 16, Qt::black);
        ViewLayout::setFrame(label, QRectF(84, top, textWidth, 30));
        bar = DeviceTestStyle::readOnlyBar(100, this);
        ViewLayout::setFrame(bar, QRectF(84, top + 30, 300, 20));
    };
    addReading(QStringLiteral("CPU占用：0%"), 80, m_labelCPU, m_sliderCPU);
    addReading(QStringLiteral("内存占用：0%"), 130, m_labelMemory, m_sliderMemory);
    addReading(QStringLiteral("硬盘占用：0%"), 180, m_labelHD, m_sliderHD);

    m_buttonCan = DeviceTestStyle::answerButton(QStringLiteral("重新检测"), this);
    // The two 120-wide buttons sit 10 points on either side of the centre line.
    ViewLayout::setFrame(m_buttonCan, QRectF(w / 2 - 10 - 120, 250, 120, 40));
    m_buttonCanNot = DeviceTestStyle::answerButton(QStringLiteral("完成检测"), this);
    ViewLayout::setFrame(m_buttonCanNot, QRectF(w / 2 + 10, 250, 120, 40));
}

void KoComputerView::updateCPUStatus(double fraction)
{
    showPercent(m_labelCPU, m_sliderCPU, QStringLiteral("CPU占用："), fraction);
}

void KoComputerView::updateMemoryStatus(double fraction)
{
    showPercent(m_labelMemory, m_sliderMemory, QStringLiteral("内存占用："), fraction);
}

void KoComputerView::updateDiskStatus(double fraction)
{
    showPercent(m_labelHD, m_sliderHD, QStringLiteral("硬盘占用："), fraction);
}
