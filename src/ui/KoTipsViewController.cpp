/*
 * Runs the notice dialog. viewDidLoad() builds the gradient header and its title. The text label,
 * the button row and an optional caller's view are added on demand. viewWillLayout() feeds their
 * sizes into KoTipsLayout::compute() and applies the frames, the view's size and the window's
 * fixed size. Button clicks, the close action and the window's close requests all report a tag
 * through reportClick() before the dialog closes. m_dismissing makes sure a dismissal is reported
 * and started only once.
 */
#include "ui/KoTipsViewController.h"

#include "ui/AttributedStringCustom.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/KoBaseButton.h"
#include "ui/KoCreatable.h"
#include "ui/KoFlippedView.h"
#include "ui/KoGradientView.h"
#include "ui/KoLabel.h"
#include "ui/KoModalWindow.h"
#include "ui/KoTipsLayout.h"
#include "ui/ViewLayout.h"

#include <QEvent>

const QString KoTipsViewController::kDefaultTitle = QStringLiteral("提示");

namespace {
constexpr qreal kDialogWidth = 380;
constexpr qreal kDialogHeight = 180;
constexpr qreal kHeaderHeight = 30;

QColor accentColor()
{
    return ColorCustom::rgbColor(233, 79, 99);
}
} // namespace

KoTipsViewController::KoTipsViewController(QObject *parent)
    : KoBaseViewController(parent)
{
}

void KoTipsViewController::setUpContent(const QString &title, const QString *info, QWidget *tipsView,
                                        const QStringList &buttonTitles)
{
    // view() is called first, as in tipTitleL() and headerView(), before any member made in
    // viewDidLoad() is used.
    view();
    // An empty title keeps the default that viewDidLoad() set.
    if (!title.isEmpty())
        tipTitleL()->setText(title);
    if (info)
        infoTextL()->setText(*info);
    if (tipsView)
        addTipsView(tipsView);
    for (const QString &buttonTitle : buttonTitles)
        addBttonWithText(buttonTitle);
    // The content is laid out once here even though the view is hidden. Later additions lay it out
    // again only while the view is visible.
    viewWillLayout();
}

void KoTipsViewController::viewDidLoad()
{
    KoBaseViewController::viewDidLoad();
    QWidget *root = view();
    ViewLayout::setFrame(root, QRectF(0, 0, kDialogWidth, kDialogHeight));

    m_header = KoGradientView::gradientViewFromColor(accentColor(), ColorCustom::rgbColor(252, 92, 65), 0.4, root);
    ViewLayout::setFrame(m_header, QRectF(0, 0, kDialogWidth, kHeaderHeight));

    m_tipTitleL = KoLabel::singleLine(m_header);
    m_tipTitleL->setAlignment(Qt::AlignCenter);
    m_tipTitleL->setFont(FontCustom::boldSystemFontOfSize(16));
    QPalette palette = m_tipTitleL->palette();
    // The title is white so it reads on the coloured header.
    palette.setColor(QPalette::All, QPalette::WindowText, Qt::white);
    m_tipTitleL->setPalette(palette);
    m_tipTitleL->setText(kDefaultTitle);
}

KoLabel *KoTipsViewController::tipTitleL()
{
    view();
    return m_tipTitleL;
}

KoGradientView *KoTipsViewController::headerView()
{
    view();
    return m_header;
}

KoLabel *KoTipsViewController::infoTextL()
{
    if (!m_infoTextL) {
        m_infoTextL = KoLabel::multiLine(view());
        m_infoTextL->setAlignment(Qt::AlignCenter);
        m_infoTextL->setFont(FontCustom::systemFontOfSize(15));
        QPalette palette = m_infoTextL->palette();
        palette.setColor(QPalette::All, QPalette::WindowText, Qt::black);
        m_infoTextL->setPalette(palette);
    }
    return m_infoTextL;
}

KoFlippedView *KoTipsViewController::btnContiner()
{
    if (!m_btnContiner) {
        m_btnContiner = create<KoFlippedView>(view());
        // The row shows the dialog's white through it.
        m_btnContiner->setAutoFillBackground(false);
    }
    return m_btnContiner;
}

QList<KoBaseButton *> KoTipsViewController::buttons() const
{
    if (!m_btnContiner)
        return {};
    // Only direct children of the row are returned, in child order, which is the order they were
    // added. Tags and frames rely on that order.
    return m_btnContiner->findChildren<KoBaseButton *>(QString(), Qt::FindDirectChildrenOnly);
}

KoBaseButton *KoTipsViewController::addBttonWithText(const QString &text)
{
    auto *button = new KoBaseButton(btnContiner());
    button->setAttributedTitle(
        AttributedStringCustom::centeredAttributedString(text, FontCustom::systemFontOfSize(14), Qt::white));
    button->setBackgroundColor(accentColor());
    button->setCornerRadius(5);
    button->addTarget(this, &KoTipsViewController::btnClick);
    // The count is taken after the button has joined the row, so the first button gets tag 1 and 0
    // stays free for kCloseTag.
    button->setTag(int(buttons().size()));
    button->show();
    // While the view is hidden, the Show filter in eventFilter() does the layout instead.
    if (view()->isVisible())
        viewWillLayout();
    return button;
}

void KoTipsViewController::addTipsView(QWidget *tipsView)
{
    // Reparenting hands the view to the dialog, which owns it from then on.
    tipsView->setParent(view());
    tipsView->show();
    m_tipsView = tipsView;
    if (view()->isVisible())
        viewWillLayout();
}

void KoTipsViewController::setHasCloseButton(bool hasCloseButton)
{
    m_hasCloseButton = hasCloseButton;
    // m_hasCloseButton is the request that setUpWindow() applies. m_closeButtonShown is the
    // current state that windowShouldClose() checks.
    m_closeButtonShown = hasCloseButton;
}

void KoTipsViewController::viewWillLayout()
{
    QWidget *root = view();
    KoTipsLayout::Input input;
    input.buttonCount = int(buttons().size());
    input.viewSize = ViewLayout::size(root);
    // A caller's view takes precedence over the text label.
    if (m_tipsView)
        input.tipsViewSize = ViewLayout::size(m_tipsView);
    else if (m_infoTextL)
        input.textHeightForWidth = [label = m_infoTextL.data()](qreal width) { return label->textHeightForWidth(width); };
    const KoTipsLayout layout = KoTipsLayout::compute(input);

    if (layout.tipsViewFrame)
        ViewLayout::setOrigin(m_tipsView, layout.tipsViewFrame->topLeft());
    if (m_infoTextL) {
        m_infoTextL->setHidden(layout.textHidden);
        if (layout.textFrame)
            ViewLayout::setFrame(m_infoTextL, *layout.textFrame);
    }
    ViewLayout::setFrame(btnContiner(), layout.buttonRowFrame);
    const QList<KoBaseButton *> rowButtons = buttons();
    // The buttons and their frames come from the same count, so the indices line up.
    for (qsizetype i = 0; i < rowButtons.size(); ++i)
        ViewLayout::setFrame(rowButtons.at(i), layout.buttonFrames.at(i));

    ViewLayout::setFrame(m_header, QRectF(0, 0, layout.viewSize.width(), kHeaderHeight));
    // The title is never wider than the dialog.
    const qreal titleWidth = std::min(m_tipTitleL->textSize().width(), layout.viewSize.width());
    ViewLayout::setSize(m_tipTitleL, QSizeF(titleWidth, m_tipTitleL->textSize().height()));
    ViewLayout::setCenter(m_tipTitleL, QPointF(layout.viewSize.width() / 2, kHeaderHeight / 2));

    ViewLayout::setFrame(root, QRectF(QPointF(0, 0), layout.viewSize));
    QWidget *window = root->window();
    // When the root sits inside a separate window, that window is fixed to the laid-out size.
    if (window != root)
        window->setFixedSize(root->size());
}

bool KoTipsViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Lay out before the base announces the appearance (and the window is
    // styled at the laid-out size).
    if (watched == view() && event->type() == QEvent::Show && !event->spontaneous())
        viewWillLayout();
    return KoBaseViewController::eventFilter(watched, event);
}

void KoTipsViewController::setUpWindow()
{
    KoBaseViewController::setUpWindow();
    QWidget *window = fixWindowToView();
    // With no window there is nothing to style.
    if (!window)
        return;
    setCloseButtonShown(m_hasCloseButton);
    if (auto *baseWindow = qobject_cast<KoBaseWindow *>(window)) {
        baseWindow->setClosesOnEscape(true);
        // If the controller is already gone, the close is allowed.
        baseWindow->setShouldClose([self = QPointer<KoTipsViewController>(this)] {
            return !self || self->windowShouldClose();
        });
    }
}

void KoTipsViewController::setCloseButtonShown(bool shown)
{
    m_closeButtonShown = shown;
    if (auto *modal = qobject_cast<KoModalWindow *>(view()->window()))
        modal->setCloseButtonShown(shown);
}

bool KoTipsViewController::windowShouldClose()
{
    // A dismissal already under way is let through without a second report.
    if (m_dismissing)
        return true;
    // Without a close button, Escape and the window manager's close are refused.
    if (!m_closeButtonShown)
        return false;
    // The close under way is the dismissal: report it and let it go on.
    m_dismissing = true;
    // The flag is set before the callback runs, so a dismiss() triggered during the report becomes
    // a no-op.
    reportClick(kCloseTag);
    return true;
}

void KoTipsViewController::reportClick(int tag)
{
    // A copy: the callback may replace the block while it runs.
    if (const auto block = m_clickButtonBlock)
        block(tag);
}

void KoTipsViewController::btnClick(KoBaseButton *button)
{
    // The callback may delete the controller; the guard then skips dismiss().
    QPointer<KoTipsViewController> self(this);
    reportClick(button->tag());
    if (self)
        dismiss();
}

void KoTipsViewController::closeWindowAction()
{
    QPointer<KoTipsViewController> self(this);
    reportClick(kCloseTag);
    if (self)
        dismiss();
}

void KoTipsViewController::dismiss()
{
    // A second request, such as a click while the window closes, does nothing.
    if (m_dismissing)
        return;
    m_dismissing = true;
    KoModalWindow::dismissController(this);
}
