#pragma once

#include "ui/KoBaseViewController.h"

#include <QPointer>

#include "ui/KoWebViewBack.h"
class QPushButton;

// The terms page: the bundled "termservice" page in a web view, a spinner
// until it has loaded, and a "关闭" button that dismisses the page.
class KoPermitViewController : public KoBaseViewController
{
    Q_OBJECT

public:
    static const QUrl kTermsPage;
    static constexpr QSize kViewSize{500, 500};

    using KoBaseViewController::KoBaseViewController;

    KoWebViewBack *webView() const { return m_webView; }
    QPushButton *buttonCancle() const { return m_buttonCancle; }

    void closePermit();
    // The page has finished loading: the spinner goes.
    void didFinishNavigation(bool ok);

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    QPointer<KoWebViewBack> m_webView;
    QPointer<QPushButton> m_buttonCancle;
};
