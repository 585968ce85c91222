/*
 * Drives the login form through its field and key calls, and checks how it cuts input, turns the
 * login button on and off and swaps its picture, moves focus, and lays out its children. The
 * fixture's SetUp clears QSettings and gives UserManager a new in-memory secret store before it
 * builds a 300x450 view, so each test starts from an empty session. The table-driven test calls
 * SetUp again for each case for the same reason. Session checks read UserManager::sharedManager(),
 * which holds what the view wrote as the fields changed.
 */
#include "LoginFixture.h"

#include "login/KoLoginView.h"
#include "ui/BundleImage.h"
#include "ui/KoBaseButton.h"

#include <QTest>

namespace {
// Draws the icon at one fixed size, 30x30, so the button's icon and the bundle's named image can
// be compared by their pixels.
QImage picture(const QIcon &icon)
{
    return icon.pixmap(QSize(30, 30)).toImage();
}
} // namespace

class LoginViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Both the stored settings and the secret store are emptied before the view is built, so
        // whatever the view reads when it is created comes from a blank state.
        QSettings().clear();
        UserManager::resetForTesting(std::make_unique<MemorySecretStore>());
        view.reset(create<KoLoginView>(QRectF(0, 0, 300, 450)));
    }

    // Owns the view under test; each SetUp call replaces it and deletes the one before.
    std::unique_ptr<KoLoginView> view;
};

TEST_F(LoginViewTest, TypingCutsTheFieldsAndKeepsTheButtonInStep)
{
    // One row of the table: what goes into each field, what each field should then show, and
    // whether the login button should be on.
    struct Case
    {
        const char *name;
        QString phone;
        QString password;
        QString shownPhone;
        QString shownPassword;
        bool enabled;
    };
    // 25 letters, five more than the password field keeps: 25 go in and left(20) is expected back.
    const QString twentyFive = QStringLiteral("abcdefghijklmnopqrstuvwxy");
    // A 12-digit phone keeps its first 11 ("138000000012" shows "13800000001"), and a 25-character
    // paste keeps 20. The button is on only in the rows where both fields hold text.
    const Case cases[] = {
        {"twelfth digit", QStringLiteral("138000000012"), QStringLiteral("x"), QStringLiteral("13800000001"),
         QStringLiteral("x"), true},
        {"pasted long password", QStringLiteral("1"), twentyFive, QStringLiteral("1"), twentyFive.left(20), true},
        {"phone only", QStringLiteral("13800000001"), QString(), QStringLiteral("13800000001"), QString(), false},
        {"password only", QString(), QStringLiteral("123456"), QString(), QStringLiteral("123456"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // gtest has already run SetUp once before the body, but it runs again here so no text or
        // session state carries over from the previous row.
        SetUp();
        // insert() goes through the field's editing path, as typing and pasting do.
        view->phoneTextField()->insert(c.phone);
        view->passwordTextField()->insert(c.password);
        EXPECT_EQ(view->phoneTextField()->text(), c.shownPhone);
        EXPECT_EQ(view->passwordTextField()->text(), c.shownPassword);
        EXPECT_EQ(view->buttonLogin()->isEnabled(), c.enabled);
        // The button's picture follows its enabled state: the normal enter icon when it is on, the
        // undo icon when it is off.
        const QString image = c.enabled ? QStringLiteral("icon-enter-normal") : QStringLiteral("icon-enter-undo");
        EXPECT_EQ(picture(view->buttonLogin()->image()), picture(BundleImage::imageNamed(image)));
        // The session keeps the password as cut.
        EXPECT_EQ(UserManager::sharedManager().password(), c.shownPassword);
    }
}

TEST_F(LoginViewTest, EmptyingThePasswordDisablesTheButtonButKeepsTheStoredPassword)
{
    view->phoneTextField()->insert(QStringLiteral("13800000001"));
    view->passwordTextField()->insert(QStringLiteral("123456"));
    // Select-all and delete empty the field through its editing path, as a user would.
    view->passwordTextField()->selectAll();
    view->passwordTextField()->del();
    EXPECT_FALSE(view->buttonLogin()->isEnabled());
    // The session still holds 123456 though the field is now empty; only the button follows the
    // empty field.
    EXPECT_EQ(UserManager::sharedManager().password(), QStringLiteral("123456"));
}

TEST_F(LoginViewTest, EnterLogsInAndArrowsMoveBetweenTheFields)
{
    int logins = 0;
    // Counts calls to the login block, so both Enter presses can be checked.
    view->setLoginBlock([&] { ++logins; });
    // Enter runs the login even with empty fields; the screen then says what is missing.
    QTest::keyClick(view->phoneTextField(), Qt::Key_Return);
    // Keypad Enter arrives as Key_Enter with KeypadModifier, a different key from Return; both
    // count, and from either field.
    QTest::keyClick(view->passwordTextField(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(logins, 2);

    // Down moves focus from phone to password, and Up moves it back; focusWidget() is asked of the
    // view itself.
    QTest::keyClick(view->phoneTextField(), Qt::Key_Down);
    EXPECT_EQ(view->focusWidget(), view->passwordTextField());
    QTest::keyClick(view->passwordTextField(), Qt::Key_Up);
    EXPECT_EQ(view->focusWidget(), view->phoneTextField());

    // Other keys stay with the field.
    QTest::keyClick(view->phoneTextField(), Qt::Key_7);
    EXPECT_EQ(view->phoneTextField()->text(), QStringLiteral("7"));
}

TEST_F(LoginViewTest, FormLaysOutInTheWindowsCoordinates)
{
    // geometry() is in the parent's coordinates; it is turned into QRectF to compare with the
    // expected rectangles.
    const auto frame = [](QWidget *widget) { return QRectF(widget->geometry()); };
    // The avatar is centred in the 300-wide view: (300-100)/2 = 100. The login button is centred
    // the same way, (300-30)/2 = 135, and the lines span x 20 to 280.
    EXPECT_EQ(frame(view->buttonIcon()), QRectF(100, 80, 100, 100));
    EXPECT_EQ(frame(view->phoneTextField()), QRectF(20, 240, 260, 40));
    // Each underline sits 30 below its field's top, inside the 40 height (240+30 = 270). The
    // password field is 50 narrower than its line (210 against 260), which leaves room for the
    // 30-wide spread button at x 250.
    EXPECT_EQ(frame(view->phoneLine()), QRectF(20, 270, 260, 1));
    EXPECT_EQ(frame(view->passwordTextField()), QRectF(20, 286, 210, 40));
    EXPECT_EQ(frame(view->passwordLine()), QRectF(20, 316, 260, 1));
    EXPECT_EQ(frame(view->buttonSpread()), QRectF(250, 283, 30, 30));
    EXPECT_EQ(frame(view->buttonLogin()), QRectF(135, 420, 30, 30));
    // The spinner ring is centred on the avatar.
    EXPECT_EQ(frame(view->lview()).center(), frame(view->buttonIcon()).center());
    // The ring is 110 square, 5 larger than the 100 avatar on every side, since the centres match.
    EXPECT_EQ(frame(view->lview()).size(), QSizeF(110, 110));
    // The QR button is hidden in this layout.
    EXPECT_TRUE(view->qrButton()->isHidden());
}
