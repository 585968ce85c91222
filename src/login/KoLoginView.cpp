/*
 * Builds the login form's widgets in setUpSubViews. Each widget is placed from the view's width
 * and from the frames of the widgets above it, so the order of creation is also the order of
 * layout. Both text fields send their key presses through eventFilter to doCommandBySelector, and
 * their textEdited signals to controlTextDidChange. That method trims the lengths, keeps the login
 * button's state and stores the password in UserManager.
 */
#include "login/KoLoginView.h"

#include "login/ALLoadingView.h"
#include "login/KoBorderedButton.h"
#include "session/UserManager.h"
#include "ui/BackgroundColor.h"
#include "ui/BundleImage.h"
#include "ui/FontCustom.h"
#include "ui/KoBaseButton.h"
#include "ui/KoLabel.h"
#include "ui/ViewLayout.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {
const QColor kTitleColor(233, 79, 99);
const QColor kLineColor(210, 218, 222);
constexpr qreal kAvatarSide = 100;
constexpr qreal kSpinnerSide = 110;
constexpr qreal kFieldHeight = 40;
constexpr qreal kSmallButtonSide = 30;

// Sets the text colour through the palette's WindowText role, which is the role labels paint their
// text with.
void setLabelColor(QWidget *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}
} // namespace

void KoLoginView::setUpSubViews()
{
    // The base view's own set-up runs first; every horizontal position below is derived from w.
    KoFlippedView::setUpSubViews();
    const qreal w = width();

    // The code-login switch; nothing shows it.
    m_qrButton = KoBaseButton::alternateImageButton(this);
    m_qrButton->setImage(BundleImage::imageNamed(QStringLiteral("code_normal")));
    m_qrButton->setAlternateImage(BundleImage::imageNamed(QStringLiteral("code_pressed")));
    ViewLayout::setFrame(m_qrButton, QRectF(w - 10 - 32, 10, 32, 32));
    m_qrButton->hide();

    m_buttonIcon = new KoBorderedButton(this);
    m_buttonIcon->setHighlightsWhenPressed(false);
    m_buttonIcon->setImage(BundleImage::imageNamed(QStringLiteral("headerPlaceholder")));
    m_buttonIcon->setCornerRadius(kAvatarSide / 2);
    // Centred horizontally, 80 below the top: with w = 300 it spans x 100 to 200 and y 80 to 180,
    // and a corner radius of half its side makes it a circle.
    ViewLayout::setFrame(m_buttonIcon, QRectF((w - kAvatarSide) / 2, 80, kAvatarSide, kAvatarSide));

    m_titleLabel = KoLabel::singleLine(this);
    m_titleLabel->setText(QStringLiteral("学生端"));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setFont(FontCustom::systemFontOfSize(18));
    setLabelColor(m_titleLabel, kTitleColor);
    ViewLayout::setSize(m_titleLabel, m_titleLabel->textSize());
    ViewLayout::setTop(m_titleLabel, 10);
    ViewLayout::setCenterX(m_titleLabel, w / 2);

    // The ring is centred on the avatar's centre.
    const QPointF avatarCenter = ViewLayout::center(m_buttonIcon);
    // The spinner must be built after the avatar is placed, since its frame comes from the
    // avatar's centre; it is 10 wider than the avatar, so the ring sits 5 outside it all round.
    m_lview = new ALLoadingView(QRectF(avatarCenter.x() - kSpinnerSide / 2, avatarCenter.y() - kSpinnerSide / 2,
                                       kSpinnerSide, kSpinnerSide),
                                this);
    // The view turns once every 2000 ms from creation on; start() later clears this with reset()
    // and adds its own animations.
    m_lview->addRotationAnimation(2000);

    m_phoneTextField = makeTextField(QStringLiteral("请输入手机号码"));
    // Each field and line is placed from the bottom of the one above: with the avatar ending at
    // 180, the phone field spans y 240 to 280 and its line sits at 270.
    ViewLayout::setFrame(m_phoneTextField,
                         QRectF(20, ViewLayout::bottom(m_buttonIcon) + 60, w - 40, kFieldHeight));

    m_phoneLine = makeLine();
    ViewLayout::setFrame(m_phoneLine, QRectF(20, ViewLayout::bottom(m_phoneTextField) - 10, w - 40, 1));

    m_passwordTextField = makeTextField(QStringLiteral("请输入密码"));
    m_passwordTextField->setEchoMode(QLineEdit::Password);
    // The password field is 50 narrower than its line, which leaves room for the expand button at
    // its right end: with w = 300 the field ends at x 230 and the button spans 250 to 280.
    ViewLayout::setFrame(m_passwordTextField, QRectF(ViewLayout::left(m_phoneLine),
                                                     ViewLayout::bottom(m_phoneLine) + 15, w - 90, kFieldHeight));

    m_passwordLine = makeLine();
    ViewLayout::setFrame(m_passwordLine, QRectF(20, ViewLayout::bottom(m_passwordTextField) - 10, w - 40, 1));

    m_buttonSpread = KoBaseButton::noHighlightBtn(this);
    m_buttonSpread->setImage(BundleImage::imageNamed(QStringLiteral("下拉箭头")));
    ViewLayout::setFrame(m_buttonSpread,
                         QRectF(ViewLayout::right(m_phoneTextField) - kSmallButtonSide,
                                ViewLayout::bottom(m_phoneLine) + 12, kSmallButtonSide, kSmallButtonSide));

    m_buttonLogin = new KoBaseButton(this);
    m_buttonLogin->setImage(BundleImage::imageNamed(QStringLiteral("icon-enter-undo")));
    // Starts disabled with its unready image to match the empty fields; btnStateChange compares
    // against this enabled state, so the image and the state must agree.
    m_buttonLogin->setEnabled(false);
    m_buttonLogin->setCornerRadius(15);
    ViewLayout::setFrame(m_buttonLogin, QRectF((w - kSmallButtonSide) / 2, height() - kSmallButtonSide,
                                               kSmallButtonSide, kSmallButtonSide));

    // textEdited fires only on edits by the user, not on setText, so the trimming setText calls in
    // controlTextDidChange do not re-enter it.
    connect(m_phoneTextField, &QLineEdit::textEdited, this, &KoLoginView::controlTextDidChange);
    connect(m_passwordTextField, &QLineEdit::textEdited, this, &KoLoginView::controlTextDidChange);
}

QLineEdit *KoLoginView::makeTextField(const QString &placeholder)
{
    auto *field = new QLineEdit(this);
    field->setFrame(false);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    field->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; }"));
    field->setPlaceholderText(placeholder);
    field->setFont(FontCustom::systemFontOfSize(16));
    // The text sits in the part above the field's line, which runs 10 above its bottom.
    field->setTextMargins(0, 0, 0, 10);
    // Sends the field's key presses to this view's eventFilter before the field handles them.
    field->installEventFilter(this);
    return field;
}

QWidget *KoLoginView::makeLine()
{
    auto *line = new QWidget(this);
    BackgroundColor::setBackgroundColor(line, kLineColor);
    return line;
}

void KoLoginView::controlTextDidChange()
{
    // Both lengths before any cut decide the button.
    const qsizetype phoneLength = m_phoneTextField->text().length();
    const qsizetype passwordLength = m_passwordTextField->text().length();
    // Uses the untrimmed lengths; trimming never empties a field, so trimming first would give the
    // same answer.
    btnStateChange(phoneLength > 0 && passwordLength > 0);
    // Pasting 13 digits gives a length of 13, so the field is cut to its first 11.
    if (phoneLength > kPhoneMaxLength)
        m_phoneTextField->setText(m_phoneTextField->text().left(kPhoneMaxLength));
    if (passwordLength > kPasswordMaxLength)
        m_passwordTextField->setText(m_passwordTextField->text().left(kPasswordMaxLength));
    // An emptied field leaves the kept password as it was.
    if (!m_passwordTextField->text().isEmpty())
        UserManager::sharedManager().setPassword(m_passwordTextField->text());
}

void KoLoginView::btnStateChange(bool enabled)
{
    // Skips reloading the image on each keystroke that leaves the state unchanged.
    if (enabled == m_buttonLogin->isEnabled())
        return;
    m_buttonLogin->setImage(
        BundleImage::imageNamed(enabled ? QStringLiteral("icon-enter-normal") : QStringLiteral("icon-enter-undo")));
    m_buttonLogin->setEnabled(enabled);
}

bool KoLoginView::doCommandBySelector(QLineEdit *, int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_loginBlock) {
            // A copy: the block may replace itself while it runs.
            const auto block = m_loginBlock;
            block();
        }
        // Enter is consumed even when no block is set, so the field never receives it.
        return true;
    case Qt::Key_Down:
        m_passwordTextField->setFocus();
        return true;
    case Qt::Key_Up:
        m_phoneTextField->setFocus();
        return true;
    default:
        return false;
    }
}

bool KoLoginView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == m_phoneTextField || watched == m_passwordTextField)) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        // Modified keys (Shift+Up selects) stay with the field.
        const Qt::KeyboardModifiers modifiers = keyEvent->modifiers() & ~Qt::KeypadModifier;
        if (modifiers == Qt::NoModifier && doCommandBySelector(static_cast<QLineEdit *>(watched), keyEvent->key()))
            return true;
    }
    // Keys not handled here, and events of other objects, go on to the base filter.
    return KoFlippedView::eventFilter(watched, event);
}
