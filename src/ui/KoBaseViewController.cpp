/*
 * Loads the controller's view lazily and watches it through an event filter, so that viewDidAppear
 * runs on each show made by the program. Over that view it manages one spinner and any number of
 * short-lived toasts. The view is held by a QPointer, so a view deleted elsewhere reads as
 * unloaded and is built again on the next view() call.
 */
#include "ui/KoBaseViewController.h"

#include "foundation/Threads.h"
#include "ui/FontCustom.h"
#include "ui/KoCreatable.h"
#include "ui/KoFlippedView.h"
#include "ui/KoProgressHUD.h"

#include <QEvent>

KoBaseViewController::KoBaseViewController(QObject *parent)
    : QObject(parent)
{
}

KoBaseViewController::~KoBaseViewController()
{
    // When the view is already gone, the QPointer is null and the delete does nothing.
    delete m_view.data();
}

QWidget *KoBaseViewController::view()
{
    if (!m_view) {
        loadView();
        Q_ASSERT_X(m_view, "KoBaseViewController::view", "loadView() must set a view");
        viewDidLoad();
    }
    return m_view;
}

void KoBaseViewController::loadView()
{
    setView(create<KoFlippedView>(QRectF(0, 0, kDefaultViewWidth, kDefaultViewHeight)));
}

void KoBaseViewController::setView(QWidget *view)
{
    // The filter moves with the view, so shows of a replaced view no longer reach viewDidAppear.
    if (m_view == view)
        return;
    if (m_view)
        m_view->removeEventFilter(this);
    m_view = view;
    if (m_view)
        m_view->installEventFilter(this);
}

void KoBaseViewController::viewDidLoad() {}

void KoBaseViewController::viewDidAppear()
{
    setUpWindow();
}

void KoBaseViewController::setUpWindow() {}

QWidget *KoBaseViewController::fixWindowToView()
{
    QWidget *window = view()->window();
    if (window == view())
        return nullptr;
    window->setWindowTitle(QString());
    window->setFixedSize(view()->size());
    return window;
}

bool KoBaseViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Only non-spontaneous shows count: those caused by show() calls in the program, not the
    // window system restoring a minimised window.
    if (watched == m_view && event->type() == QEvent::Show && !event->spontaneous())
        viewDidAppear();
    return QObject::eventFilter(watched, event);
}

KoProgressHUD *KoBaseViewController::HUD2() const
{
    return m_hud2;
}

void KoBaseViewController::showHudProcessWithText(const QString &)
{
    if (m_hud2)
        m_hud2->removeFromSuperview();
    m_hud2 = KoProgressHUD::showHUDAddedTo(view(), true);
}

void KoBaseViewController::hideHud()
{
    Threads::runOnMain(this, [this] {
        if (m_hud2)
            m_hud2->hideAnimated(true);
    });
}

void KoBaseViewController::showHudInformationWithText(const QString &text)
{
    hideHud();
    if (text.isEmpty())
        return;
    auto *toast = new KoProgressHUD(view());
    toast->setMode(KoProgressHUD::Mode::Text);
    toast->setLabelColor(Qt::white);
    toast->setLabelText(text);
    toast->setLabelFont(FontCustom::systemFontOfSize(16));
    toast->setMargin(5);
    // Each toast removes itself when hidden and none is remembered, which is why several can be on
    // screen at once.
    toast->setRemoveFromSuperViewOnHide(true);
    toast->setBezelColor(QColor(0, 0, 0, qRound(0.7 * 255)));
    toast->showAnimated(true);
    toast->hideAfterDelay(kInformationSeconds);
}
