/*
 * Shows the bundled terms page in a web view, on a light grey view with a close button at its
 * bottom right. A spinner starts after the load request and is hidden on loadFinished, whether or
 * not the load succeeded. The close button dismisses this controller's modal window.
 */
#include "about/KoPermitViewController.h"

#include "ui/BackgroundColor.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/KoCreatable.h"
#include "ui/KoFlippedView.h"
#include "ui/KoModalWindow.h"
#include "ui/KoWebViewBack.h"
#include "ui/ViewLayout.h"

#include <QPushButton>

const QUrl KoPermitViewController::kTermsPage(QStringLiteral("qrc:/pages/termservice.html"));

void KoPermitViewController::loadView()
{
    setView(create<KoFlippedView>(QRectF(QPointF(), QSizeF(kViewSize))));
}

void KoPermitViewController::viewDidLoad()
{
    KoBaseViewController::viewDidLoad();
    QWidget *root = view();
    BackgroundColor::setBackgroundColor(root, ColorCustom::rgbColor(235, 235, 235));
    const QRectF bounds = root->rect();

    m_webView = new KoWebViewBack(root);
    m_webView->setStyleSheet(QStringLiteral("border: 1px solid gray;"));
    // The web view is inset 10 at the top and sides and leaves 50 at the bottom for the button. On
    // 500 × 500 that gives 480 × 440.
    ViewLayout::setFrame(m_webView, QRectF(10, 10, bounds.width() - 20, bounds.height() - 10 - 50));
    connect(m_webView, &QWebEngineView::loadFinished, this, &KoPermitViewController::didFinishNavigation);

    m_buttonCancle = new QPushButton(QStringLiteral("关闭"), root);
    m_buttonCancle->setFont(FontCustom::systemFontOfSize(14));
    m_buttonCancle->setStyleSheet(QStringLiteral(
        "QPushButton { background: white; color: black; border: 1px solid #b4b4b4; border-radius: 3px; }"));
    // The 80 × 30 button sits 20 from the right and 10 from the bottom: at (400, 460) on a 500 ×
    // 500 view.
    ViewLayout::setFrame(m_buttonCancle, QRectF(bounds.width() - 20 - 80, bounds.height() - 10 - 30, 80, 30));
    connect(m_buttonCancle, &QPushButton::clicked, this, &KoPermitViewController::closePermit);

    m_webView->load(kTermsPage);
    // The spinner shows no text. It starts after the load is requested, and didFinishNavigation
    // hides it.
    showHudProcessWithText(QString());
}

void KoPermitViewController::didFinishNavigation(bool)
{
    hideHud();
}

void KoPermitViewController::closePermit()
{
    KoModalWindow::dismissController(this);
}
