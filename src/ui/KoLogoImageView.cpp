/*
 * Builds the logo view: a background image stretched over the whole view, with a child image view
 * holding the fixed 109 × 34 mark, which is re-centred at every resize.
 */
#include "ui/KoLogoImageView.h"

#include "ui/BundleImage.h"

KoLogoImageView::KoLogoImageView(QWidget *parent)
    : KoImageView(parent)
    , m_logoView(new KoImageView(this))
{
    setImage(BundleImage::imageNamed(QStringLiteral("stulogoBG")));
    setImageScaling(Scaling::AxesIndependently);
    m_logoView->setImage(BundleImage::imageNamed(QStringLiteral("stulogo")));
    m_logoView->resize(kLogoWidth, kLogoHeight);
}

void KoLogoImageView::resizeEvent(QResizeEvent *event)
{
    KoImageView::resizeEvent(event);
    // For a 300 × 100 view, the mark goes to (96, 33): (300 − 109) / 2 = 95.5 rounds to 96.
    m_logoView->move(qRound((width() - kLogoWidth) / 2.0), qRound((height() - kLogoHeight) / 2.0));
}
