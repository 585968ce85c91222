/*
 * Builds the shared part of the speaker, microphone and camera pages: a type label, a combo box, a
 * button laid over it with the same frame as the list's face, and the two answer buttons. Clicking
 * the face opens the combo box's popup. The face's title is set separately, through setPopTitle.
 * Subclasses supply the label's text and position the answer buttons with placeAnswerButtons.
 */
#include "devicetest/KoDeviceListPage.h"

#include "devicetest/DeviceTestStyle.h"
#include "ui/AttributedStringCustom.h"
#include "ui/BundleImage.h"
#include "ui/FontCustom.h"
#include "ui/KoBaseButton.h"
#include "ui/KoImageView.h"
#include "ui/KoLabel.h"
#include "ui/ViewLayout.h"

#include <QComboBox>
#include <QPainter>

namespace {

// The list's face: white with a red rounded border.
class DeviceListFace : public KoBaseButton
{
public:
    using KoBaseButton::KoBaseButton;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        KoBaseButton::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(DeviceTestStyle::accentColor(), 2));
        painter.setBrush(Qt::NoBrush);
        // Inset by 1 so the 2-point pen, which is centred on the path, is not cut off at the
        // widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
};

} // namespace

void KoDeviceListPage::setUpSubViews()
{
    KoBaseTestView::setUpSubViews();
    const qreal w = width();
    m_labelType = DeviceTestStyle::hintLabel(typeText(), this);
    ViewLayout::setFrame(m_labelType, QRectF(20, 20, w / 2 - 20, 40));

    const QRectF listFrame(20, 60, w / 2 - 40, 30);
    m_comboBox = new QComboBox(this);
    m_comboBox->setFont(FontCustom::systemFontOfSize(14));
    ViewLayout::setFrame(m_comboBox, listFrame);

    m_buttonPop = KoBaseButton::noHighlightBtn<DeviceListFace>(this);
    m_buttonPop->setBackgroundColor(Qt::white);
    m_buttonPop->setCornerRadius(5);
    ViewLayout::setFrame(m_buttonPop, listFrame);
    // The face shows an empty title until a device list fills it.
    setPopTitle(QString());
    connect(m_buttonPop, &QAbstractButton::clicked, this, &KoDeviceListPage::clicka);

    m_icon = new KoImageView(m_buttonPop);
    m_icon->setImage(BundleImage::imageNamed(QStringLiteral("pullDownArrow")));
    // Clicks on the arrow pass through to the face button under it.
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Right-aligned 5 points from the face's edge and centred vertically: (30 − 20) / 2 = 5.
    ViewLayout::setFrame(m_icon, QRectF(listFrame.width() - 5 - 20, (listFrame.height() - 20) / 2, 20, 20));

    m_buttonCan = DeviceTestStyle::answerButton(QStringLiteral("能"), this);
    // Made without frames; each subclass positions them below its own controls.
    m_buttonCanNot = DeviceTestStyle::answerButton(QStringLiteral("不能"), this);
}

void KoDeviceListPage::placeAnswerButtons(qreal top)
{
    const qreal w = width();
    ViewLayout::setFrame(m_buttonCan, QRectF(w / 2 - 10 - 120, top, 120, 40));
    ViewLayout::setFrame(m_buttonCanNot, QRectF(w / 2 + 10, top, 120, 40));
}

void KoDeviceListPage::setPopTitle(const QString &deviceName)
{
    // An attributed title is drawn as it is: no "&" turns into a shortcut.
    m_buttonPop->setAttributedTitle(
        AttributedStringCustom::centeredAttributedString(deviceName, FontCustom::systemFontOfSize(14), Qt::black));
}

QString KoDeviceListPage::popTitle() const
{
    // Empty when no attributed title is set.
    return m_buttonPop->attributedTitle() ? m_buttonPop->attributedTitle()->text : QString();
}

void KoDeviceListPage::clicka()
{
    m_comboBox->showPopup();
}
