/*
 * Builds the QR-code login panel and keeps it in step with the network. setUpSubViews() lays out
 * elements that each accessor makes on first call, then subscribes to the offline and connected
 * notifications. Going offline rewrites the tips line and shows the translucent cover with its
 * refresh button over the code. Reconnecting, or a new text given to setQRCodeInfo(), hides the
 * cover and button again. A new code is drawn by creatQRCodeWith(), which encodes the text and
 * passes the one-pixel-per-module image to creatHDImage() for scaling. The destructor drops the
 * observers, because their callbacks hold a raw this.
 */
#include "ui/KoQRCodeView.h"

#include "foundation/KoGeneralMethod.h"
#include "foundation/ReachabilityMonitor.h"
#include "foundation/UrlOpener.h"
#include "foundation/NotificationCenter.h"
#include "push/GCDSocketManager.h"
#include "ui/BackgroundColor.h"
#include "ui/BundleImage.h"
#include "ui/FontCustom.h"
#include "ui/KoBaseButton.h"
#include "ui/KoImageView.h"
#include "ui/KoLabel.h"
#include "ui/ViewLayout.h"

#include <QPixmap>

#include <qrencode.h>

#include <cmath>
#include <memory>

namespace {
const QColor kImageBackground(242, 242, 242);

// A button without highlight, titled in the 14-point system font; both text buttons of the panel
// are made this way.
KoBaseButton *makeTextButton(QWidget *parent, const QString &title)
{
    KoBaseButton *button = KoBaseButton::noHighlightBtn(parent);
    button->setText(title);
    button->setFont(FontCustom::systemFontOfSize(14));
    return button;
}
} // namespace

KoQRCodeView::~KoQRCodeView()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

void KoQRCodeView::setUpSubViews()
{
    // The base layout runs first, so rect() below gives the bounds this layout is fitted to.
    KoFlippedView::setUpSubViews();
    const QRectF bounds = rect();

    KoImageView *image = qrCodeImageView();
    ViewLayout::setSize(image, QSizeF(kQRCodeSide, kQRCodeSide));
    // The code sits 10 below the view's centre, leaving room above it for the tips line.
    ViewLayout::setCenter(image, bounds.center() + QPointF(0, 10));

    KoLabel *tips = tipsLabel();
    // updateTipsLabel() sizes the label to its current text before its bottom is set 40 above the
    // code's top edge.
    updateTipsLabel();
    ViewLayout::setBottom(tips, ViewLayout::top(image) - 40);

    KoBaseButton *back = backNorLogin();
    // Both buttons are 30 high with their bottoms 30 above the view's bottom, so y = height - 60.
    // This one starts 10 from the left edge.
    ViewLayout::setFrame(back, QRectF(10, bounds.height() - 30 - 30, 100, 30));
    KoBaseButton *download = downPhoneApp();
    // The right edge sits 15 from the view's right side. With a width of 400, x = 400 - 125 = 275.
    ViewLayout::setFrame(download, QRectF(bounds.width() - 15 - 110, bounds.height() - 30 - 30, 110, 30));

    KoFlippedView *cover = coverView();
    // The cover copies the image's frame so that it masks exactly the code.
    ViewLayout::setFrame(cover, ViewLayout::frame(image));
    KoBaseButton *refresh = refreshButton();
    ViewLayout::setSize(refresh, QSizeF(74, 74));
    // The refresh button is a child of the cover, so it is centred in the cover's own coordinates
    // rather than in the panel's.
    ViewLayout::setCenter(refresh, QRectF(cover->rect()).center());

    addNotification();
}

KoImageView *KoQRCodeView::qrCodeImageView()
{
    // A QPointer turns null once its widget is deleted, so the next call makes a new widget.
    if (!m_qrCodeImageView) {
        m_qrCodeImageView = new KoImageView(this);
        BackgroundColor::setBackgroundColor(m_qrCodeImageView, kImageBackground);
    }
    return m_qrCodeImageView;
}

KoLabel *KoQRCodeView::tipsLabel()
{
    if (!m_tipsLabel) {
        m_tipsLabel = KoLabel::singleLine(this);
        m_tipsLabel->setFont(FontCustom::systemFontOfSize(16));
        m_tipsLabel->setAlignment(Qt::AlignCenter);
    }
    return m_tipsLabel;
}

KoBaseButton *KoQRCodeView::backNorLogin()
{
    if (!m_backNorLogin)
        m_backNorLogin = makeTextButton(this, QStringLiteral("< 账号登录"));
    return m_backNorLogin;
}

KoBaseButton *KoQRCodeView::downPhoneApp()
{
    if (!m_downPhoneApp) {
        m_downPhoneApp = makeTextButton(this, QStringLiteral("下载手机客户端"));
        connect(m_downPhoneApp, &QAbstractButton::clicked, this, &KoQRCodeView::toDownLoadPhoneApp);
    }
    return m_downPhoneApp;
}

KoFlippedView *KoQRCodeView::coverView()
{
    if (!m_coverView) {
        m_coverView = ::create<KoFlippedView>(QRectF(), this);
        // Alpha is qRound(0.8 * 255) = 204, so the code stays faintly visible under the cover.
        BackgroundColor::setBackgroundColor(m_coverView, QColor(255, 255, 255, qRound(0.8 * 255)));
    }
    return m_coverView;
}

KoBaseButton *KoQRCodeView::refreshButton()
{
    if (!m_refreshButton) {
        // The button lives on the cover, so it shows only while the cover is shown. offNetwork()
        // and networkConnected() still set its visibility themselves.
        m_refreshButton = KoBaseButton::alternateImageButton(coverView());
        m_refreshButton->setImage(BundleImage::imageNamed(QStringLiteral("refreshnormal")));
        m_refreshButton->setAlternateImage(BundleImage::imageNamed(QStringLiteral("refreshPressed")));
        connect(m_refreshButton, &QAbstractButton::clicked, this, &KoQRCodeView::refreshNewQRCode);
    }
    return m_refreshButton;
}

void KoQRCodeView::addNotification()
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // The lambdas capture this as a raw pointer, so they stay valid only until the destructor
    // removes this observer.
    center.addObserver(this, Notifications::kOffNetwork, [this](const QVariantMap &) { offNetwork(); });
    center.addObserver(this, Notifications::kNetworkConnected, [this](const QVariantMap &) { networkConnected(); });
}

void KoQRCodeView::offNetwork()
{
    updateTipsLabel();
    coverView()->show();
    refreshButton()->show();
}

void KoQRCodeView::networkConnected()
{
    updateTipsLabel();
    coverView()->hide();
    refreshButton()->hide();
}

void KoQRCodeView::updateTipsLabel()
{
    // Any status that ranks above NotReachable in the monitor's enum counts as reachable.
    const bool reachable = ReachabilityMonitor::sharedManager().status() > ReachabilityMonitor::NotReachable;
    KoLabel *tips = tipsLabel();
    tips->setText(reachable ? QStringLiteral("使用手机版学生端扫码登录") : QStringLiteral("网络已断开，请检查网络"));
    // The label keeps its bottom edge and its horizontal centre while it is resized to the new
    // text. width() is an int, so 401 halves to 200.
    const qreal centerX = width() / 2;
    const qreal bottom = ViewLayout::bottom(tips);
    ViewLayout::setSize(tips, tips->textSize());
    ViewLayout::setCenterX(tips, centerX);
    ViewLayout::setBottom(tips, bottom);
}

void KoQRCodeView::setQRCodeInfo(const QString &info)
{
    m_QRCodeInfo = info;
    // The code is drawn at kQRCodeSide pixels a side and wrapped in an icon for the image view.
    qrCodeImageView()->setImage(QIcon(QPixmap::fromImage(creatQRCodeWith(info, kQRCodeSide))));
    coverView()->hide();
    refreshButton()->hide();
}

void KoQRCodeView::setTipsInfo(const QString &info)
{
    m_tipsInfo = info;
    tipsLabel()->setText(info);
}

void KoQRCodeView::refreshNewQRCode()
{
    // Only the button is hidden. The cover stays until setQRCodeInfo() or networkConnected() takes
    // it away.
    refreshButton()->hide();
    GCDSocketManager::shareSocketManager().requestQRCode();
}

void KoQRCodeView::toDownLoadPhoneApp()
{
    UrlOpener::open(QUrl(KoGeneralMethod::phoneAppUrl()));
}

QImage KoQRCodeView::creatQRCodeWith(const QString &text, int size)
{
    const QByteArray bytes = text.toUtf8();
    // The unique_ptr frees the encoded code with QRcode_free on every return path. Version 0 lets
    // the library pick the smallest version that fits, at error-correction level M.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    // Encoding returns null when it fails, for example on data too long for any version. The
    // caller then gets a null image.
    if (!code)
        return QImage();
    const int modules = code->width;
    QImage image(modules, modules, QImage::Format_Grayscale8);
    for (int y = 0; y < modules; ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < modules; ++x)
            line[x] = (code->data[y * modules + x] & 1) ? 0 : 255;
    }
    // The image has one pixel per module and no quiet zone around it.
    return creatHDImage(image, size);
}

QImage KoQRCodeView::creatHDImage(const QImage &code, int size)
{
    if (code.isNull())
        return QImage();
    // The smaller ratio keeps both sides within size. For 25 modules and a size of 200 the scale
    // is 8, so each module becomes an 8-pixel square in a 200×200 image.
    const qreal scale = std::min(qreal(size) / code.width(), qreal(size) / code.height());
    const QSize pixels(int(std::floor(code.width() * scale)), int(std::floor(code.height() * scale)));
    // Fast, nearest-neighbour scaling keeps the module edges hard. The result is converted to
    // Grayscale8 whatever format scaled() returns.
    return code.scaled(pixels, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .convertToFormat(QImage::Format_Grayscale8);
}
