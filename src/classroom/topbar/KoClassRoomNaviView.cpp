/*
 * Builds and lays out the classroom top bar. setUpSubViews creates the logo, two white labels, the
 * leave button, a divider and the network icon. resizeEvent recomputes every frame from the bar's
 * size: the logo and subject label from the left up to the centre, the time label from the centre,
 * and the leave button, divider and network icon placed leftwards from the right edge. setQuality
 * swaps the network image. The leave and lock-desk actions forward to the delegate when one is
 * set.
 */
#include "classroom/topbar/KoClassRoomNaviView.h"

#include "classroom/ChannelCommands.h"
#include "ui/BackgroundColor.h"
#include "ui/BundleImage.h"
#include "ui/ColorCustom.h"
#include "ui/KoBaseButton.h"
#include "ui/KoLabel.h"
#include "ui/KoLogoImageView.h"
#include "ui/ViewLayout.h"

#include <QJsonObject>

namespace {

// A quality of 3 gives "network_3".
QString networkImageName(quint64 quality)
{
    return QStringLiteral("network_%1").arg(quality);
}

KoLabel *whiteLabel(QWidget *parent, Qt::Alignment alignment)
{
    KoLabel *label = KoLabel::singleLine(parent);
    QFont font = label->font();
    font.setPixelSize(KoClassRoomNaviView::kFontPixelSize);
    label->setFont(font);
    label->setAlignment(alignment | Qt::AlignVCenter);
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(colors);
    return label;
}

} // namespace

void KoClassRoomNaviView::setUpSubViews()
{
    KoFlippedView::setUpSubViews();
    BackgroundColor::setBackgroundColor(this, ColorCustom::lightBrown());
    m_logo = new KoLogoImageView(this);
    m_subjectL = whiteLabel(this, Qt::AlignRight);
    m_avaiableTimeL = whiteLabel(this, Qt::AlignLeft);
    m_avaiableTimeL->setText(QStringLiteral("99:99:99"));

    m_leaveButton = KoBaseButton::noHighlightBtn(this);
    m_leaveButton->setImage(BundleImage::imageNamed(QStringLiteral("powerNor1")));
    m_leaveButton->setAlternateImage(BundleImage::imageNamed(QStringLiteral("powerPre")));
    m_leaveButton->setShowsAlternateImageWhenPressed(true);
    m_leaveButton->setImageScaling(KoImageView::Scaling::ProportionallyUpOrDown);
    m_leaveButton->addTarget(this, &KoClassRoomNaviView::directLeaveAction);

    m_divider = new QWidget(this);
    BackgroundColor::setBackgroundColor(m_divider, Qt::white);

    m_networkFrame = new KoImageView(this);
    // Both the frame and the icon inside it start with the no-report image.
    m_networkFrame->setImage(BundleImage::imageNamed(networkImageName(kNoReportQuality)));
    m_netStatusIcon = new KoImageView(m_networkFrame);
    m_qualityImageName = networkImageName(kNoReportQuality);
    m_netStatusIcon->setImage(BundleImage::imageNamed(m_qualityImageName));
}

void KoClassRoomNaviView::resizeEvent(QResizeEvent *)
{
    const qreal w = width();
    const qreal h = height();
    const qreal centerX = w / 2;
    ViewLayout::setFrame(m_logo, QRectF(0, 0, kLogoWidth, h));
    // Both labels take the subject label's text height and are centred vertically.
    const qreal labelHeight = m_subjectL->textSize().height();
    const qreal labelTop = (h - labelHeight) / 2;
    const qreal subjectLeft = kLogoWidth;
    // The subject runs from x = 172 to 4 pixels left of centre; for a width of 1000 that is 324
    // wide, and it is clamped to 0 when the bar is narrow.
    ViewLayout::setFrame(m_subjectL, QRectF(subjectLeft, labelTop, std::max<qreal>(0, centerX - 4 - subjectLeft),
                                            labelHeight));
    // With a 1000 x 60 bar the leave button is 50 x 40 at (930, 10).
    const QRectF leave(w - 20 - 50, (h - 40) / 2, 50, 40);
    ViewLayout::setFrame(m_leaveButton, leave);
    // A 1-pixel line, 20 high, 4 pixels left of the button; with the button at (930, 10) it sits
    // at x = 926, y = 30 + 1 - 10 = 21.
    const QRectF divider(leave.x() - 3 - 1, leave.center().y() + 1 - 10, 1, 20);
    ViewLayout::setFrame(m_divider, divider);
    // 13 pixels left of the divider: x = 926 - 13 - 40 = 873.
    const QRectF network(divider.x() - 13 - 40, (h - 35) / 2, 40, 35);
    ViewLayout::setFrame(m_networkFrame, network);
    m_netStatusIcon->setGeometry(m_networkFrame->rect());
    const qreal timeLeft = centerX + 4;
    // The time label fills from 4 pixels right of centre up to the network icon: 504 to 873, 369
    // wide.
    ViewLayout::setFrame(m_avaiableTimeL,
                         QRectF(timeLeft, labelTop, std::max<qreal>(0, network.x() - timeLeft), labelHeight));
}

void KoClassRoomNaviView::setQuality(quint64 quality)
{
    m_quality = quality;
    m_qualityImageName = networkImageName(quality);
    m_netStatusIcon->setImage(BundleImage::imageNamed(m_qualityImageName));
}

void KoClassRoomNaviView::directLeaveAction(KoBaseButton *)
{
    if (KoClassRoomNaviViewDelegate *delegate = m_delegate.get())
        delegate->classRoomNaviViewDirectLeave(this);
}

void KoClassRoomNaviView::lockDeskAction(KoBaseButton *button)
{
    // The state is flipped before it is read, so the image and command reflect the new lock state.
    button->setSelectState(!button->selectState());
    const bool locked = button->selectState();
    button->setImage(BundleImage::imageNamed(locked ? QStringLiteral("lock_desktop_disable")
                                                    : QStringLiteral("lock_desktop_enable")));
    KoClassRoomNaviViewDelegate *delegate = m_delegate.get();
    // The image changes even when no delegate is set; only the command is dropped.
    if (!delegate)
        return;
    delegate->classRoomNaviViewLockDesk(this, ChannelCommands::lockDesk(locked));
}
