#pragma once

#include "classroom/videos/KoUserStateView.h"
#include "ui/KoFlippedView.h"
#include "ui/KoImageView.h"

#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>


// One video tile: the engine's picture (300 x 225) over a no-signal image,
// with the participant's strip below. The student's own tile also tracks the
// mouse over its picture area: entering runs the mouse action with true at
// once, leaving runs it with false 2 seconds later, while the strip's beauty
// toggle is on. Whether the mouse is in the area is decided by its position
// over the tile, whichever child (the engine's view, the strip) or view laid
// over the picture (the face-effect panel) is under it.
class KoVideoContainer : public KoFlippedView
{
    Q_OBJECT

public:
    static constexpr int kVideoHeight = 225;
    static constexpr int kStripHeight = 30;
    static constexpr int kHideDelayMs = 2000;
    using MouseAction = std::function<void(bool inside)>;

    // isLocalUser: the student's own tile, with the beauty toggle on its strip.
    explicit KoVideoContainer(bool isLocalUser = false, QWidget *parent = nullptr);

    bool isLocalUser() const { return m_isLocalUser; }
    KoUserStateView *userStateView() const { return m_userStateView; }
    KoImageView *videoIcon() const { return m_videoIcon; }
    // Puts the engine's view at the tile's top left, over the no-signal image.
    void addVideoView(QWidget *view);

    // Also starts tracking the mouse over the tile and all its children.
    void setMouseAction(MouseAction action);
    // A view laid over the picture area whose mouse movements count as the
    // tile's own.
    void addHoverWatchedView(QWidget *view);
    // The mouse is at the point (tile coordinates), or away (none).
    void hoverAt(const std::optional<QPointF> &point);
    void mouseEnteredArea();
    // Schedules the mouse action with false, replacing a pending one.
    void mouseExitedArea();
    bool isHidePending() const { return m_hideTimer.isActive(); }
    void setHideDelay(int milliseconds) { m_hideTimer.setInterval(milliseconds); }

protected:
    void setUpSubViews() override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The view and all its children report the mouse to the tile.
    void watchHover(QWidget *widget);
    bool isOverPicture(const QPointF &point) const;

    const bool m_isLocalUser;
    QPointer<KoImageView> m_videoIcon;
    QPointer<KoUserStateView> m_userStateView;
    MouseAction m_mouseAction;
    QTimer m_hideTimer;
    bool m_mouseInside = false;
};
