/*
 * Runs the Feedback window. Its widgets are built lazily by their getters as children of the view,
 * and viewDidLoad lays them out. Every text change goes through textDidChange, which trims the
 * text to the limit and then calls showCount to update the counter colour, the count, the button
 * and the placeholder. commitFeedback posts the text once, marks the controller as submitted, and
 * closes the window after the delay.
 */
#include "feedback/KoFeedbackViewController.h"

#include "feedback/KoFeedbackManage.h"
#include "feedback/KoMYButton.h"
#include "feedback/LimitedPlainTextEdit.h"
#include "foundation/KoGeneralMethod.h"
#include "network/KQPostData.h"
#include "session/UserManager.h"
#include "ui/BackgroundColor.h"
#include "ui/ColorCustom.h"
#include "ui/FixedSizeWindow.h"
#include "ui/FontCustom.h"
#include "ui/KoCreatable.h"
#include "ui/KoFlippedView.h"
#include "ui/KoImageAdditions.h"
#include "ui/KoModalWindow.h"
#include "ui/ViewLayout.h"

#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTimer>

namespace {

// Also the placeholder's colour, since makeOverlayLabel gives it to every overlay label.
const QColor kCounterGrey(170, 170, 170);
const QColor kCounterRed(255, 0, 0);
const QColor kPressedColor(237, 120, 130);
// Used both for the button's frame and for the size of its pressed-colour swatch.
const QSizeF kButtonSize(120, 40);

// Overlay labels let mouse events through to the text view beneath them and show their text as
// plain text.
QLabel *makeOverlayLabel(const QString &text, double fontSize, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(FontCustom::systemFontOfSize(fontSize));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setAutoFillBackground(false);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kCounterGrey);
    label->setPalette(palette);
    return label;
}

} // namespace

const QString KoFeedbackViewController::kFeedbackApi = QStringLiteral("client/user/iosUserFeedback");
const QColor KoFeedbackViewController::kIdleBackground(210, 218, 222);
const QColor KoFeedbackViewController::kActiveBackground(233, 79, 99);

KoFeedbackViewController::KoFeedbackViewController(QObject *parent)
    : KoBaseViewController(parent)
    , m_appVersion(KoGeneralMethod::getAppVersion())
{
}

void KoFeedbackViewController::loadView()
{
    setView(create<KoFlippedView>(QRectF(QPointF(), QSizeF(kViewSize))));
}

void KoFeedbackViewController::viewDidLoad()
{
    KoBaseViewController::viewDidLoad();
    // With a 600×400 view, the back is 560×280 at (20,40). The text inside it is 540 wide at x
    // (560-540)/2 = 10 and y 10, and 270 tall.
    const qreal w = kViewSize.width();
    const qreal h = kViewSize.height();

    QWidget *back = textViewBack();
    ViewLayout::setFrame(back, QRectF(20, 40, w - 40, h - 40 - 80));

    LimitedPlainTextEdit *text = textView();
    ViewLayout::setFrame(text, QRectF((ViewLayout::width(back) - (w - 60)) / 2, 10, w - 60,
                                      ViewLayout::height(back) - 10));
    // The counters' row lies below the text, so typed lines never run under
    // the counters.
    text->setViewportMargins(0, 0, 0, kCounterRowHeight);
    // The filter lays the counters out again whenever the viewport is resized, for example when
    // the scroll bar appears.
    text->viewport()->installEventFilter(this);

    QLabel *placeHolder = labelPlaceHolder();
    ViewLayout::setOrigin(placeHolder, QPointF(5, 0));
    ViewLayout::setSize(placeHolder, placeHolder->sizeHint());
    // Called after the text's frame is set, because it reads the text's height and viewport.
    layoutCounters();

    KoMYButton *button = commitButton();
    // With a 600-wide view this is x 250, y 340.
    ViewLayout::setFrame(button, QRectF(QPointF((w - 100) / 2, h - 60), kButtonSize));

    // The first pass on the empty text: grey count 0, disabled idle button, placeholder shown.
    textDidChange();
}

void KoFeedbackViewController::layoutCounters()
{
    // At the text's right edge: left of the scroll bar while it shows.
    LimitedPlainTextEdit *text = textView();
    const qreal right = text->viewport()->geometry().x() + text->viewport()->width();
    // With a text height of 270, the top is 245, so the 20-high labels end 5 above the text's
    // bottom, inside the 30-high reserved row.
    const qreal top = ViewLayout::height(text) - 5 - 20;
    QLabel *countMax = labelCountMax();
    ViewLayout::setFrame(countMax, QRectF(right - 35, top, 35, 20));
    // Without a scroll bar, right is 540: the "/ 140" label spans 505 to 540 and the count spans
    // 465 to 505, right-aligned against it.
    ViewLayout::setFrame(labelCount(), QRectF(ViewLayout::left(countMax) - 40, top, 40, 20));
}

bool KoFeedbackViewController::eventFilter(QObject *watched, QEvent *event)
{
    // The pointer is null before the text view exists or after it is destroyed; events from any
    // other object only reach the base filter.
    if (m_textView && watched == m_textView->viewport() && event->type() == QEvent::Resize)
        layoutCounters();
    return KoBaseViewController::eventFilter(watched, event);
}

void KoFeedbackViewController::setUpWindow()
{
    KoBaseViewController::setUpWindow();
    FixedSizeWindow::setUpWindow(view(), kViewSize);
}

QWidget *KoFeedbackViewController::textViewBack()
{
    // Each getter builds its widget only while its QPointer is null. A destroyed widget leaves the
    // pointer null, and the next call builds a new one.
    if (!m_textViewBack) {
        m_textViewBack = new QWidget(view());
        m_textViewBack->setObjectName(QStringLiteral("textViewBack"));
        // The object-name selector keeps the style from reaching child widgets, and
        // WA_StyledBackground makes a plain QWidget paint a style-sheet background.
        m_textViewBack->setStyleSheet(
            QStringLiteral("#textViewBack { background: %1; border-radius: 3px; }").arg(kIdleBackground.name()));
        m_textViewBack->setAttribute(Qt::WA_StyledBackground);
    }
    return m_textViewBack;
}

LimitedPlainTextEdit *KoFeedbackViewController::textView()
{
    if (!m_textView) {
        // Calling textViewBack() makes sure the parent exists before the text view is made inside
        // it.
        m_textView = new LimitedPlainTextEdit(kMaxLength, textViewBack());
        m_textView->setFont(FontCustom::systemFontOfSize(16));
        m_textView->setFrameShape(QFrame::NoFrame);
        m_textView->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: black; border-radius: 3px; }")
                                      .arg(kIdleBackground.name()));
        m_textView->document()->setDocumentMargin(5);
        connect(m_textView, &QPlainTextEdit::textChanged, this, &KoFeedbackViewController::textDidChange);
        // A keystroke into a full text is a cut too.
        connect(m_textView, &LimitedPlainTextEdit::entryRefused, this, [this] { showCount(true); });
    }
    return m_textView;
}

QLabel *KoFeedbackViewController::labelPlaceHolder()
{
    if (!m_labelPlaceHolder)
        m_labelPlaceHolder = makeOverlayLabel(QStringLiteral("请输入反馈意见"), 16, textView());
    return m_labelPlaceHolder;
}

QLabel *KoFeedbackViewController::labelCount()
{
    if (!m_labelCount) {
        m_labelCount = makeOverlayLabel(QStringLiteral("0"), 12, textView());
        m_labelCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    return m_labelCount;
}

QLabel *KoFeedbackViewController::labelCountMax()
{
    if (!m_labelCountMax) {
        // Shows the limit, for example "/ 140".
        m_labelCountMax = makeOverlayLabel(QStringLiteral("/ %1").arg(kMaxLength), 12, textView());
        m_labelCountMax->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    return m_labelCountMax;
}

KoMYButton *KoFeedbackViewController::commitButton()
{
    if (!m_commitButton) {
        m_commitButton = new KoMYButton(view());
        m_commitButton->setAttributedTitle(
            AttributedString{QStringLiteral("提交"), FontCustom::systemFontOfSize(16), Qt::white, Qt::AlignCenter});
        m_commitButton->setCornerRadius(5);
        m_commitButton->setBackgroundColor(kIdleBackground);
        m_commitButton->setAlternateImage(
            QIcon(QPixmap::fromImage(KoImageAdditions::swatchWithColor(kPressedColor, kButtonSize.toSize()))));
        // Stays disabled until showCount finds some text.
        m_commitButton->setEnabled(false);
        connect(m_commitButton, &QAbstractButton::clicked, this, &KoFeedbackViewController::commitFeedback);
    }
    return m_commitButton;
}

void KoFeedbackViewController::textDidChange()
{
    // Cutting the text below changes it again; that change is counted here.
    if (m_cutting)
        return;
    m_cutting = true;
    // True only when text past the limit was removed. For example, pasting up to 150 units is cut
    // back and the counter turns red.
    const bool cut = textView()->cutToLimit();
    m_cutting = false;
    showCount(cut);
}

void KoFeedbackViewController::showCount(bool cut)
{
    // The count is QString::size, so it counts UTF-16 units, not characters.
    const QString text = textView()->toPlainText();
    setCounterColor(cut ? kCounterRed : kCounterGrey);
    labelCount()->setText(QString::number(text.size()));

    const bool empty = text.isEmpty();
    // After a submission the button stays disabled however the text changes.
    const bool enabled = !empty && !m_submitted;
    commitButton()->setEnabled(enabled);
    commitButton()->setBackgroundColor(enabled ? kActiveBackground : kIdleBackground);
    labelPlaceHolder()->setVisible(empty);
}

void KoFeedbackViewController::setCounterColor(const QColor &color)
{
    for (QLabel *label : {labelCount(), labelCountMax()}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    }
}

void KoFeedbackViewController::commitFeedback()
{
    if (m_submitted)
        return;
    // With no version, nothing is sent and m_submitted stays false, so the user can click again
    // later.
    if (m_appVersion.isEmpty()) {
        showHudInformationWithText(QStringLiteral("请稍后再试"));
        return;
    }
    // One text per opening: a second click would post it again.
    m_submitted = true;
    commitButton()->setEnabled(false);
    commitButton()->setBackgroundColor(kIdleBackground);

    // Keys and values are paired by their position in the two lists.
    const RequestParams params = KQPostData::splitekeyArray(
        {QStringLiteral("token"), QStringLiteral("content"), QStringLiteral("osName"), QStringLiteral("version")},
        {UserManager::sharedManager().token(), textView()->toPlainText(), QStringLiteral("OSX"), m_appVersion});
    // The reply is not kept; with this as context, neither callback runs once the controller is
    // gone.
    KoFeedbackManage::postFeedback(
        params, kFeedbackApi, this,
        [this](const QJsonValue &, const QString &) { showHudInformationWithText(QStringLiteral("感谢您的反馈！")); },
        [this](const QString &, int) { showHudInformationWithText(QStringLiteral("请稍后再试")); });
    // The timer is bound to this, so it cannot fire after the controller is destroyed, and it
    // closes the window whether or not the post has finished.
    QTimer::singleShot(m_dismissDelayMs, this, [this] { KoModalWindow::dismissController(this); });
}
