/*
 * Builds the content of the About window. loadView makes a KoAboutView of kViewSize the root view,
 * and setUpWindow fixes the window to that same size. setUI lays out a second page on a background
 * picture: a scrolling column of centred paragraphs under a logo, with two bordered buttons below
 * the scroller. Those buttons are wired to offical and permit, which open the web site and present
 * the terms controller as a modal sheet.
 */
#include "about/KoAboutUsViewController.h"

#include "about/KoAboutView.h"
#include "about/KoClearScrollView.h"
#include "about/KoPermitViewController.h"
#include "foundation/KoGeneralMethod.h"
#include "ui/BundleImage.h"
#include "ui/FixedSizeWindow.h"
#include "ui/FontCustom.h"
#include "ui/KoCreatable.h"
#include "ui/KoFlippedView.h"
#include "ui/KoImageView.h"
#include "ui/KoLabel.h"
#include "ui/KoModalWindow.h"
#include "ui/ViewLayout.h"

#include <QPushButton>

namespace {

// The background's frame is set apart from kViewSize. The scroll view's height and the buttons'
// horizontal centre are measured against it, not against the root view.
const QSize kBackgroundSize(700, 400);

// A white button with a 1px grey border and rounded corners. The parent widget takes ownership of
// it.
QPushButton *makeBorderedButton(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setFont(FontCustom::systemFontOfSize(14));
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background: white; color: black; border: 1px solid #b4b4b4; border-radius: 3px; }"));
    return button;
}

} // namespace

// The root view spans kViewSize from the origin, so the window set up later matches it exactly.
void KoAboutUsViewController::loadView()
{
    setView(create<KoAboutView>(QRectF(QPointF(), QSizeF(kViewSize))));
}

void KoAboutUsViewController::viewDidLoad()
{
    KoBaseViewController::viewDidLoad();
}

// The base setup runs first, so the fixed size is applied on top of whatever it configures.
void KoAboutUsViewController::setUpWindow()
{
    KoBaseViewController::setUpWindow();
    FixedSizeWindow::setUpWindow(view(), kViewSize);
}

void KoAboutUsViewController::setUI()
{
    QWidget *root = view();
    auto *background = new KoImageView(root);
    background->setImageScaling(KoImageView::Scaling::AxesIndependently);
    background->setImage(BundleImage::imageNamed(QStringLiteral("back-aboutus11")));
    ViewLayout::setFrame(background, QRectF(QPointF(), QSizeF(kBackgroundSize)));

    // The scroller is inset 10 on each side and stops 60 above the background's bottom, leaving
    // room for the buttons. With a 500-wide root it is 480 wide and 400 − 70 = 330 tall.
    m_scrollView = new KoClearScrollView(background);
    ViewLayout::setFrame(m_scrollView, QRectF(10, 10, root->width() - 20, kBackgroundSize.height() - 70));
    // The page is as wide as the scroller and four times the root's height (2000 for 500). Only
    // the vertical scroller can reach what lies beyond 330.
    auto *document = create<KoFlippedView>(QRectF(0, 0, root->width() - 20, root->height() * 4));
    document->setAutoFillBackground(false);
    m_scrollView->setWidget(document);

    // With a 480-wide page the centre is 240, so the 100-point logo spans 190 to 290.
    const qreal centerX = document->width() / 2.0;
    auto *logo = new KoImageView(document);
    logo->setImage(BundleImage::imageNamed(QStringLiteral("headerPlaceholder")));
    ViewLayout::setFrame(logo, QRectF(centerX - 50, 20, 100, 100));
    // top is the next free y on the page. It starts 20 under the logo's bottom: 20 + 100 + 20 =
    // 140.
    qreal top = ViewLayout::bottom(logo) + 20;
    const QStringList paragraphs = {
        QStringLiteral("Vantiko 学生端 %1").arg(KoGeneralMethod::getAppVersion()),
        QStringLiteral("Vantiko 版权所有"),
        QStringLiteral("感谢"),
        QStringLiteral("本程序使用了 Qt 和 libqrencode 等开源软件。"),
    };
    for (const QString &text : paragraphs) {
        KoLabel *label = KoLabel::multiLine(document);
        label->setFont(FontCustom::systemFontOfSize(14));
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setText(text);
        // The height is measured for the 20-point inset width, so wrapped text is not clipped.
        // Each paragraph then moves top down by its height plus a 16-point gap.
        const qreal height = label->textHeightForWidth(document->width() - 40);
        ViewLayout::setFrame(label, QRectF(20, top, document->width() - 40, height));
        top += height + 16;
    }

    // The buttons sit 15 under the scroller: 10 + 330 + 15 = 355. Being 30 tall, they end at 385,
    // inside the 400-tall background.
    const qreal buttonsTop = ViewLayout::bottom(m_scrollView) + 15;
    QPushButton *website = makeBorderedButton(QStringLiteral("官网"), background);
    // The two 100-wide buttons straddle the background's centre (350) with a 20-point gap: the
    // web-site button spans 240–340 and the terms button 360–460.
    ViewLayout::setFrame(website, QRectF(kBackgroundSize.width() / 2.0 - 110, buttonsTop, 100, 30));
    connect(website, &QPushButton::clicked, this, &KoAboutUsViewController::offical);
    QPushButton *terms = makeBorderedButton(QStringLiteral("许可"), background);
    ViewLayout::setFrame(terms, QRectF(kBackgroundSize.width() / 2.0 + 10, buttonsTop, 100, 30));
    connect(terms, &QPushButton::clicked, this, &KoAboutUsViewController::permit);
}

void KoAboutUsViewController::offical()
{
    KoGeneralMethod::goToOfficalWebsite();
}

void KoAboutUsViewController::permit()
{
    // A fresh terms controller is presented each time, as a modal sheet over this view.
    KoModalWindow::presentViewControllerAsModalWindow(new KoPermitViewController, view());
}
