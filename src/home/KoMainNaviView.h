#pragma once

#include "ui/KoFlippedView.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class KoBaseButton;
class KoHoverButton;
class KoImageView;
class KoLogoImageView;
class KoMainNaviViewDelegate;

// The 75-high bar across the top of the main window: the logo on the left;
// on the right a small picture and four image buttons, from right to left
// refresh, menu, help and topic (tags 0 to 3). The button under the mouse
// shows its hover image. Clicks go to the delegate. Make it with create<>().
class KoMainNaviView : public KoFlippedView
{
    Q_OBJECT

public:
    static constexpr int kHeight = 75;
    static constexpr int kLogoWidth = 172;
    static constexpr int kButtonSize = 30;
    static constexpr int kButtonSpacing = 15;
    static constexpr int kRightMargin = 15;
    enum ButtonTag { Refresh = 0, Menu = 1, Help = 2, Topic = 3 };

    // The image-name stems of the buttons, by tag.
    static const QStringList kButtonNames;

    explicit KoMainNaviView(QWidget *parent = nullptr);

    // Held weakly: a delegate that is a QObject is forgotten once destroyed.
    void setDelegate(KoMainNaviViewDelegate *delegate);
    KoMainNaviViewDelegate *delegate() const;

    KoFlippedView *buttonView() const { return m_buttonView; }
    QList<KoHoverButton *> buttons() const { return m_buttons; }
    KoLogoImageView *logoView() const { return m_logoView; }
    KoImageView *cuteIconView() const { return m_cuteIconView; }

    void naviActions(KoBaseButton *button);

protected:
    void setUpSubViews() override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutSubViews();
    // Shows the hover image of the button at the point of the row, if any.
    void hoverAt(const QPointF &rowPoint);

    KoMainNaviViewDelegate *m_delegate = nullptr;
    QPointer<QObject> m_delegateObject;
    bool m_delegateIsObject = false;
    KoLogoImageView *m_logoView = nullptr;
    KoFlippedView *m_buttonView = nullptr;
    KoImageView *m_cuteIconView = nullptr;
    QList<KoHoverButton *> m_buttons;
};
