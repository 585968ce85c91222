/*
 * Lays out the About page top to bottom, each item centred on the view's width: logo, title,
 * version, a link button, the QR code with its caption, and the rights notice 30 points above the
 * bottom edge. Each item's top is the previous item's bottom plus a gap, so resizing one item
 * shifts everything below it. The logo, QR and rights views come from getters that create them on
 * first use and keep them in QPointers. addLine makes single-line labels sized to their own text.
 */
#include "about/KoAboutView.h"

#include "foundation/KoGeneralMethod.h"
#include "ui/BundleImage.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/KoBaseButton.h"
#include "ui/KoImageView.h"
#include "ui/KoLabel.h"
#include "ui/KoQRCodeView.h"
#include "ui/ViewLayout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace {

// The grey shared by the QR caption and the rights notice.
const QColor kCaptionColor(147, 147, 147);
// Two lines joined by a newline. setUpSubViews measures each line on its own to size the rights
// label.
const QString kRights = QStringLiteral("Vantiko 版权所有，保留一切权利\n"
                                       "Copyright © 2018 Vantiko. All Rights Reserved.");

} // namespace

void KoAboutView::setUpSubViews()
{
    // The base view sets itself up before the children are placed.
    KoFlippedView::setUpSubViews();
    const qreal centerX = width() / 2.0;

    KoImageView *logo = icon();
    // The logo's top is 40. On a 500-wide page the 120-point logo spans 190 to 310, which puts the
    // title at 170.
    ViewLayout::setFrame(logo, QRectF(centerX - kIconSide / 2.0, 40, kIconSide, kIconSide));

    KoLabel *title = addLine(QStringLiteral("学生端"), 20, palette().color(QPalette::WindowText),
                             ViewLayout::bottom(logo) + 10);
    m_versionLabel = addLine(versionText(KoGeneralMethod::getAppVersion()), 14, ColorCustom::rgbColor(63, 64, 64),
                             ViewLayout::bottom(title) + 10);

    m_linkButton = KoBaseButton::noHighlightBtn(this);
    const QString address = KoGeneralMethod::officialWebsiteUrl();
    const QFont linkFont = FontCustom::systemFontOfSize(14);
    // A long address is cut at the right to fit the 120-point button. The tooltip set below still
    // carries the full address.
    const QString shown = QFontMetricsF(linkFont).elidedText(address, Qt::ElideRight, kLinkSize.width());
    m_linkButton->setAttributedTitle(
        AttributedString{shown, linkFont, ColorCustom::rgbColor(19, 107, 242), Qt::AlignCenter});
    m_linkButton->setToolTip(address);
    m_linkButton->setCursor(Qt::PointingHandCursor);
    ViewLayout::setFrame(m_linkButton, QRectF(centerX - kLinkSize.width() / 2.0, ViewLayout::bottom(m_versionLabel) + 8,
                                              kLinkSize.width(), kLinkSize.height()));
    connect(m_linkButton, &QAbstractButton::clicked, this, &KoAboutView::goToOfficalWebsite);

    // The getter builds the QR image only on its first call; later layouts reuse it.
    KoImageView *qr = qrImageVIew();
    ViewLayout::setFrame(qr, QRectF(centerX - kQRSide / 2.0, ViewLayout::bottom(m_linkButton) + 25, kQRSide, kQRSide));
    addLine(QStringLiteral("下载手机app"), 10, kCaptionColor, ViewLayout::bottom(qr) + 10);

    KoLabel *rights = rightsL();
    const QStringList lines = kRights.split(QLatin1Char('\n'));
    const QFontMetricsF metrics(rights->font());
    // The width is the widest line's advance, rounded up, plus 1, so the multi-line label never
    // wraps a line it was meant to hold whole. The height is then asked for that width.
    qreal rightsWidth = 0;
    for (const QString &line : lines)
        rightsWidth = std::max(rightsWidth, std::ceil(metrics.horizontalAdvance(line)) + 1);
    const qreal rightsHeight = rights->textHeightForWidth(rightsWidth);
    // The notice is anchored from the bottom: its last line ends 30 points above the view's
    // bottom, whatever its height.
    ViewLayout::setFrame(rights, QRectF(centerX - rightsWidth / 2.0, height() - 30 - rightsHeight, rightsWidth,
                                        rightsHeight));
}

// Sizes the label to its own text and centres it horizontally. The colour goes in through the
// palette's WindowText.
KoLabel *KoAboutView::addLine(const QString &text, double fontSize, const QColor &color, qreal top)
{
    KoLabel *label = KoLabel::singleLine(this);
    label->setFont(FontCustom::systemFontOfSize(fontSize));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setText(text);
    const QSizeF size = label->textSize();
    ViewLayout::setFrame(label, QRectF(width() / 2.0 - size.width() / 2.0, top, size.width(), size.height()));
    return label;
}

KoImageView *KoAboutView::icon()
{
    // Made once and parented to the view. The QPointer becomes null if the view deletes it.
    if (!m_icon) {
        m_icon = new KoImageView(this);
        m_icon->setImage(BundleImage::imageNamed(QStringLiteral("iconLogo")));
    }
    return m_icon;
}

KoImageView *KoAboutView::qrImageVIew()
{
    if (!m_qrImageView) {
        m_qrImageView = new KoImageView(this);
        m_qrImageView->setImage(QIcon(QPixmap::fromImage(appLinkQRimage(kQRSide))));
    }
    return m_qrImageView;
}

KoLabel *KoAboutView::rightsL()
{
    if (!m_rightsL) {
        m_rightsL = KoLabel::multiLine(this);
        m_rightsL->setFont(FontCustom::systemFontOfSize(10));
        m_rightsL->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        QPalette palette = m_rightsL->palette();
        palette.setColor(QPalette::WindowText, kCaptionColor);
        m_rightsL->setPalette(palette);
        m_rightsL->setText(kRights);
    }
    return m_rightsL;
}

QString KoAboutView::versionText(const QString &version)
{
    return QStringLiteral("Version %1 (%2)").arg(version, QLatin1String(kBuildMark));
}

// For example, with side 100 and a code that comes back 86 wide, the code is drawn at (7, 7). If
// the code is null, the result is a plain white square.
QImage KoAboutView::appLinkQRimage(int side)
{
    // The code keeps whole pixels per module; white margins make up the side.
    const QImage code = KoQRCodeView::creatQRCodeWith(KoGeneralMethod::phoneAppUrl(), side);
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (!code.isNull()) {
        QPainter painter(&image);
        painter.drawImage(QPoint((side - code.width()) / 2, (side - code.height()) / 2), code);
    }
    return image;
}

void KoAboutView::goToOfficalWebsite()
{
    KoGeneralMethod::goToOfficalWebsite();
}
