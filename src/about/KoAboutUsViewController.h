#pragma once

#include "ui/KoBaseViewController.h"

#include <QPointer>

#include "about/KoClearScrollView.h"

// The About window's controller: a 500 × 500 KoAboutView in a fixed window
// with only a close button. It also carries a longer about-us layout (setUI)
// with the web-site and terms buttons, which no window shows.
class KoAboutUsViewController : public KoBaseViewController
{
    Q_OBJECT

public:
    static constexpr QSize kViewSize{500, 500};

    using KoBaseViewController::KoBaseViewController;

    // The longer layout: a background picture, a scrolling page of texts and
    // the "官网" and "许可" buttons under it. Nothing calls it.
    void setUI();
    KoClearScrollView *scrollView() const { return m_scrollView; }

    // "官网": the web site in the browser.
    void offical();
    // "许可": the terms page as a sheet over this view.
    void permit();

protected:
    void loadView() override;
    void viewDidLoad() override;
    void setUpWindow() override;

private:
    QPointer<KoClearScrollView> m_scrollView;
};
