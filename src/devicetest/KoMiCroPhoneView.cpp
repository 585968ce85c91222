/*
 * Builds the microphone page below the base list page's combo box: a prompt, a fixed meter
 * background, a level image that grows upward, then the answer buttons. The controller turns each
 * total volume into a height with meterHeightForVolume and hands it to setMeterHeight, which keeps
 * the level view's bottom edge still.
 */
#include "devicetest/KoMiCroPhoneView.h"

#include "devicetest/DeviceTestStyle.h"
#include "ui/BundleImage.h"
#include "ui/KoImageView.h"
#include "ui/KoLabel.h"
#include "ui/ViewLayout.h"

#include <QComboBox>

#include <algorithm>
#include <QPainter>

namespace {

// The level image at its own size, pinned to the bottom of the view, so a
// taller view shows more of it from the bottom up.
class MeterLevelView : public QWidget
{
public:
    explicit MeterLevelView(QWidget *parent)
        : QWidget(parent)
        , m_image(BundleImage::imageNamed(QStringLiteral("audio_display_fore")))
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The image's own size within 200 × 48, drawn up from the view's bottom, so a short view
        // clips the image's top and the visible part grows from the bottom.
        const QSize size = m_image.actualSize(QSize(200, KoMiCroPhoneView::kMeterMaxHeight));
        QPainter painter(this);
        const QRect target(0, height() - size.height(), size.width(), size.height());
        m_image.paint(&painter, target);
    }

private:
    QIcon m_image;
};

} // namespace

QString KoMiCroPhoneView::typeText() const
{
    return QStringLiteral("请选择麦克风设备");
}

void KoMiCroPhoneView::setUpSubViews()
{
    KoDeviceListPage::setUpSubViews();
    const qreal w = width();
    m_labelPlay = DeviceTestStyle::hintLabel(QStringLiteral("对着麦克风说话10秒，能否听到声音"), this, Qt::AlignCenter);
    ViewLayout::setFrame(m_labelPlay, QRectF(0, ViewLayout::bottom(comboBox()) + 40, w, 40));

    m_imageBack = new KoImageView(this);
    m_imageBack->setImageScaling(KoImageView::Scaling::AxesIndependently);
    m_imageBack->setImage(BundleImage::imageNamed(QStringLiteral("audio_display_back")));
    ViewLayout::setFrame(m_imageBack, QRectF((w - 200) / 2, ViewLayout::bottom(m_labelPlay), 200, 100));

    m_imageCurrent = new MeterLevelView(this);
    // Starts zero-high, its bottom 13 above the background's bottom, the edge setMeterHeight
    // keeps.
    ViewLayout::setFrame(m_imageCurrent, QRectF((w - 200) / 2, ViewLayout::bottom(m_imageBack) - 13, 200, 0));

    placeAnswerButtons(ViewLayout::bottom(m_imageBack) + 20);
}

int KoMiCroPhoneView::meterHeightForVolume(qint64 totalVolume)
{
    // Clamps to 0–255 and scales to 0–48 with integer division: 128 gives 128 × 48 ÷ 255 = 24.
    return int(std::clamp<qint64>(totalVolume, 0, 255) * kMeterMaxHeight / 255);
}

void KoMiCroPhoneView::setMeterHeight(int height)
{
    // The bottom is read before the frame changes, so the new frame keeps that edge and moves only
    // its top.
    const qreal bottom = ViewLayout::bottom(m_imageCurrent);
    ViewLayout::setFrame(m_imageCurrent, QRectF(ViewLayout::left(m_imageCurrent), bottom - height,
                                                ViewLayout::width(m_imageCurrent), height));
}
