/*
 * Lays out the network page with the verdict parts hidden, then switches between two states:
 * showTesting plays the loading animation and hides the verdict, while refreshResult stops the
 * animation, records whether the verdict is a warning, sets the text and the ok or warning icon,
 * and shows them with the next button.
 */
#include "devicetest/KoNetWorkView.h"

#include "devicetest/DeviceTestStyle.h"
#include "ui/BundleImage.h"
#include "ui/KoBaseButton.h"
#include "ui/KoImageView.h"
#include "ui/KoLabel.h"
#include "ui/ViewLayout.h"

#include <QLabel>
#include <QMovie>

void KoNetWorkView::setUpSubViews()
{
    KoBaseTestView::setUpSubViews();
    const qreal w = width();
    m_labelType = DeviceTestStyle::hintLabel(QStringLiteral("正在检测网络，会根据网速快慢检测时间不同，请稍等一会儿~"), this);
    ViewLayout::setFrame(m_labelType, QRectF(20, 20, w - 20, 40));

    m_imageGif = new QLabel(this);
    m_imageGif->setAlignment(Qt::AlignCenter);
    // Each frame is scaled to 200 × 200, the label's size; nothing plays until showTesting starts
    // it.
    m_movie = new QMovie(QStringLiteral(":/images/loadingNet3.gif"), QByteArray(), this);
    m_movie->setScaledSize(QSize(200, 200));
    m_imageGif->setMovie(m_movie);
    ViewLayout::setFrame(m_imageGif, QRectF((w - 200) / 2, ViewLayout::bottom(m_labelType), 200, 200));

    m_errorIcon = new KoImageView(this);
    m_errorIcon->setImage(BundleImage::imageNamed(QStringLiteral("notify_ok")));
    // The icon lies inside the animation's area, 40 below its top, so the two states must hide
    // each other.
    ViewLayout::setFrame(m_errorIcon, QRectF(190, ViewLayout::top(m_imageGif) + 40, 44, 44));

    // The verdict line is centred on the icon.
    m_labelTitle = DeviceTestStyle::hintLabel(QStringLiteral("您的网络状态很好"), this);
    ViewLayout::setFrame(m_labelTitle, QRectF(ViewLayout::right(m_errorIcon) + 20, 0,
                                              w - 20 - (ViewLayout::right(m_errorIcon) + 20), 20));
    ViewLayout::setCenterY(m_labelTitle, ViewLayout::centerY(m_errorIcon));

    m_buttonNext = DeviceTestStyle::answerButton(QStringLiteral("下一页"), this);
    // Fills the last 40 pixels of the animation's area, centred under it.
    ViewLayout::setFrame(m_buttonNext, QRectF(0, ViewLayout::bottom(m_imageGif) - 40, 120, 40));
    ViewLayout::setCenterX(m_buttonNext, ViewLayout::centerX(m_imageGif));

    m_errorIcon->hide();
    m_labelTitle->hide();
    m_buttonNext->hide();
}

void KoNetWorkView::showTesting()
{
    m_imageGif->show();
    m_movie->start();
    m_labelTitle->hide();
    m_errorIcon->hide();
    m_buttonNext->hide();
}

void KoNetWorkView::refreshResult(const QString &text, bool isError)
{
    m_movie->stop();
    m_imageGif->hide();
    m_isError = isError;
    m_labelTitle->setText(text);
    m_errorIcon->setImage(BundleImage::imageNamed(isError ? QStringLiteral("notify_warn") : QStringLiteral("notify_ok")));
    m_labelTitle->show();
    m_errorIcon->show();
    m_buttonNext->show();
    // Raised above its siblings, as it lies within the animation label's frame.
    m_buttonNext->raise();
}
