/*
 * Builds the delay dialog: a dark header titled 延时下课, the three choices in a row under it, and a
 * confirm button below them. ratioAction keeps m_delayTime in step with the shown selection.
 * viewDidLoad ends by choosing the five-minute button, so the dialog opens with a delay of 5.
 * Confirming hands a non-zero delay to m_confirmDelayTime, if one is set, and dismisses the dialog
 * in every case.
 */
#include "classroom/KoDelayTimeViewController.h"

#include "classroom/KoDelayTimeChoices.h"
#include "ui/AttributedStringCustom.h"
#include "ui/BackgroundColor.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/KoBaseButton.h"
#include "ui/KoFlippedView.h"
#include "ui/KoLabel.h"
#include "ui/KoModalWindow.h"
#include "ui/ViewLayout.h"

namespace {
constexpr qreal kWidth = 360;
constexpr qreal kHeight = 180;
constexpr qreal kHeaderHeight = 30;
constexpr qreal kChoiceSpacing = 100; // between the choices' centres
} // namespace

KoDelayTimeViewController::KoDelayTimeViewController(QObject *parent)
    : KoBaseViewController(parent)
{
}

void KoDelayTimeViewController::viewDidLoad()
{
    KoBaseViewController::viewDidLoad();
    QWidget *root = view();
    const QColor dark = ColorCustom::rgbColor(50, 55, 75);

    m_header = create<KoFlippedView>(root);
    BackgroundColor::setBackgroundColor(m_header, dark);
    ViewLayout::setFrame(m_header, QRectF(0, 0, kWidth, kHeaderHeight));
    KoLabel *title = KoLabel::singleLine(m_header);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(FontCustom::boldSystemFontOfSize(16));
    QPalette palette = title->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, Qt::white);
    title->setPalette(palette);
    title->setText(QStringLiteral("延时下课"));
    ViewLayout::setFrame(title, QRectF(0, 0, kWidth, kHeaderHeight));

    ViewLayout::setFrame(root, QRectF(0, 0, kWidth, kHeight));

    m_choices = KoDelayTimeChoices::makeButtons(root, QSizeF(80, 60));
    KoBaseButton *five = m_choices[0];
    KoBaseButton *ten = m_choices[1];
    KoBaseButton *fifteen = m_choices[2];
    // The ten-minute button is centred at x 180 with its top at 55, 25 below the 30-high header.
    ViewLayout::setCenterX(ten, kWidth / 2);
    ViewLayout::setTop(ten, kHeaderHeight + 25);
    // Five and fifteen sit on ten's centre line, 100 to either side, at x 80 and x 280.
    ViewLayout::setCenter(five, ViewLayout::center(ten) - QPointF(kChoiceSpacing, 0));
    ViewLayout::setCenter(fifteen, ViewLayout::center(ten) + QPointF(kChoiceSpacing, 0));
    for (KoBaseButton *button : m_choices)
        button->addTarget(this, &KoDelayTimeViewController::ratioAction);

    m_confirm = new KoBaseButton(root);
    m_confirm->setBackgroundColor(dark);
    m_confirm->setCornerRadius(5);
    m_confirm->setAttributedTitle(AttributedStringCustom::centeredAttributedString(
        QStringLiteral("确认"), FontCustom::boldSystemFontOfSize(14), Qt::white));
    ViewLayout::setSize(m_confirm, QSizeF(80, 30));
    ViewLayout::setCenterX(m_confirm, kWidth / 2);
    // The ten-minute button is 60 high, so its bottom is at 115; the confirm button starts at 130
    // and ends at 160, inside the 180-high root.
    ViewLayout::setTop(m_confirm, ViewLayout::bottom(ten) + 15);
    m_confirm->addTarget(this, &KoDelayTimeViewController::confirmDelayTime);

    // Choosing five here sets the delay as well as the look, unlike the selection made in
    // makeButtons.
    ratioAction(five);
}

void KoDelayTimeViewController::ratioAction(KoBaseButton *button)
{
    m_delayTime = button->tag();
    KoDelayTimeChoices::select(m_choices, button);
}

void KoDelayTimeViewController::confirmDelayTime(KoBaseButton *)
{
    // With no callback, or a delay of zero, nothing is reported, but the dialog still closes.
    if (m_confirmDelayTime && m_delayTime != 0)
        m_confirmDelayTime(m_delayTime);
    KoModalWindow::dismissController(this);
}

void KoDelayTimeViewController::setUpWindow()
{
    KoBaseViewController::setUpWindow();
    fixWindowToView();
}
