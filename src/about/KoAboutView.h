#pragma once

#include "ui/KoFlippedView.h"

#include <QPointer>

#include "ui/KoBaseButton.h"
class KoImageView;
class KoLabel;

// The About page: logo, "学生端", the version line, a link to the web site,
// the phone app's QR code with its caption, and the rights notice at the
// bottom, each centred in the page's width.
class KoAboutView : public KoFlippedView
{
    Q_OBJECT

public:
    static constexpr int kIconSide = 120;
    static constexpr int kQRSide = 100;
    static constexpr QSize kLinkSize{120, 30};
    // The second value of the version line, fixed in the program.
    static constexpr const char *kBuildMark = "20180820";

    using KoFlippedView::KoFlippedView;

    // Made on first use; the view owns them.
    KoImageView *icon();
    KoImageView *qrImageVIew();
    KoLabel *rightsL();

    KoLabel *versionLabel() const { return m_versionLabel; }
    KoBaseButton *linkButton() const { return m_linkButton; }

    // "Version 1.0.0 (20180820)".
    static QString versionText(const QString &version);
    // The phone app's address as a QR picture of the side, centred on white.
    static QImage appLinkQRimage(int side);

    // The link button's action: the web site in the browser.
    void goToOfficalWebsite();

protected:
    void setUpSubViews() override;

private:
    KoLabel *addLine(const QString &text, double fontSize, const QColor &color, qreal top);

    QPointer<KoImageView> m_icon;
    QPointer<KoImageView> m_qrImageView;
    QPointer<KoLabel> m_rightsL;
    QPointer<KoLabel> m_versionLabel;
    QPointer<KoBaseButton> m_linkButton;
};
