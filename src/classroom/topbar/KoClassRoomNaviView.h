#pragma once

#include "ui/KoDelegatePointer.h"
#include "ui/KoBaseButton.h"
#include "ui/KoFlippedView.h"
#include "ui/KoImageView.h"
#include "ui/KoLabel.h"
#include "ui/KoLogoImageView.h"

#include <QPointer>

class KoClassRoomNaviView;

// What the classroom does for the top bar.
class KoClassRoomNaviViewDelegate
{
public:
    virtual ~KoClassRoomNaviViewDelegate() = default;
    // The leave button: the classroom closes at once.
    virtual void classRoomNaviViewDirectLeave(KoClassRoomNaviView *) {}
    // A lock-desk command to relay.
    virtual void classRoomNaviViewLockDesk(KoClassRoomNaviView *, const QString &) {}
};

// The classroom's top bar: the logo, the lesson's grade and subject left of
// the centre, the remaining time right of it, the receive quality of the
// student's link and the leave button at the right.
class KoClassRoomNaviView : public KoFlippedView
{
    Q_OBJECT

public:
    static constexpr int kLogoWidth = 172;
    static constexpr int kFontPixelSize = 17;
    static constexpr int kNoReportQuality = 7;

    using KoFlippedView::KoFlippedView;

    void setDelegate(KoClassRoomNaviViewDelegate *delegate) { m_delegate.set(delegate); }

    KoLabel *subjectL() const { return m_subjectL; }
    KoLabel *avaiableTimeL() const { return m_avaiableTimeL; }
    KoImageView *netStatusIcon() const { return m_netStatusIcon; }
    KoBaseButton *leaveButton() const { return m_leaveButton; }
    QWidget *divider() const { return m_divider; }
    KoImageView *networkFrame() const { return m_networkFrame; }

    quint64 quality() const { return m_quality; }
    // Shows the image "network_<quality>".
    void setQuality(quint64 quality);
    // The image name shown for the quality ("network_7" before any report).
    QString qualityImageName() const { return m_qualityImageName; }

    // Flips the button's lock state and hands the delegate a "27" command.
    void lockDeskAction(KoBaseButton *button);

protected:
    void setUpSubViews() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void directLeaveAction(KoBaseButton *button);

    KoDelegatePointer<KoClassRoomNaviViewDelegate> m_delegate;
    QPointer<KoLogoImageView> m_logo;
    QPointer<KoLabel> m_subjectL;
    QPointer<KoLabel> m_avaiableTimeL;
    QPointer<KoBaseButton> m_leaveButton;
    QPointer<QWidget> m_divider;
    QPointer<KoImageView> m_networkFrame;
    QPointer<KoImageView> m_netStatusIcon;
    quint64 m_quality = kNoReportQuality;
    QString m_qualityImageName;
};
