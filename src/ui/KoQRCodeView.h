#pragma once

#include "ui/KoFlippedView.h"

#include <QImage>
#include <QPointer>

#include "ui/KoBaseButton.h"
#include "ui/KoImageView.h"
#include "ui/KoLabel.h"

// The code-login panel of the login window: a QR image of the text the push
// service hands out, a tips line that follows the network, a cover with a
// refresh button while offline, and buttons back to the form and to the phone
// app's download page. Its elements are made on first use; the view owns them.
class KoQRCodeView : public KoFlippedView
{
    Q_OBJECT

public:
    static constexpr int kQRCodeSide = 200;

    using KoFlippedView::KoFlippedView;
    ~KoQRCodeView() override;

    KoImageView *qrCodeImageView();
    KoLabel *tipsLabel();
    KoBaseButton *backNorLogin();
    KoBaseButton *downPhoneApp();
    KoFlippedView *coverView();
    KoBaseButton *refreshButton();

    QString QRCodeInfo() const { return m_QRCodeInfo; }
    // Shows the code of the text and takes the cover away.
    void setQRCodeInfo(const QString &info);
    QString tipsInfo() const { return m_tipsInfo; }
    void setTipsInfo(const QString &info);

    void offNetwork();
    void networkConnected();
    void updateTipsLabel();
    void refreshNewQRCode();
    void toDownLoadPhoneApp();

    // The QR code of the text's UTF-8 bytes, scaled without smoothing to fit
    // the side; a null image when no code can be made.
    static QImage creatQRCodeWith(const QString &text, int size);
    // A code of one pixel per module scaled, without smoothing, by the smaller
    // of side / width and side / height.
    static QImage creatHDImage(const QImage &code, int size);

protected:
    void setUpSubViews() override;

private:
    void addNotification();

    QPointer<KoImageView> m_qrCodeImageView;
    QPointer<KoLabel> m_tipsLabel;
    QPointer<KoBaseButton> m_backNorLogin;
    QPointer<KoBaseButton> m_downPhoneApp;
    QPointer<KoFlippedView> m_coverView;
    QPointer<KoBaseButton> m_refreshButton;
    QString m_QRCodeInfo;
    QString m_tipsInfo;
};
