#pragma once

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QPointer>

#include <functional>


// The application's menu bar: one application menu with a Help and an About
// item. It is a parentless menu bar, so it appears where the desktop offers a
// global menu and nowhere else. Process-wide, made on first use.
class KoMenuManager : public QObject
{
    Q_OBJECT

public:
    // The brand name followed by one space: the application menu's title.
    static const QString kMainMenuTitle;

    static KoMenuManager &sharedManager();
    // Tests only: the next sharedManager() makes a fresh menu.
    static void resetForTesting();

    QMenuBar *menuBar() const { return m_menuBar; }
    QMenu *mainMenu() const { return m_mainMenu; }
    QAction *help() const { return m_help; }
    QAction *aboutUs() const { return m_aboutUs; }

    // Only "login" wires and enables the Help and About items; any other word
    // changes nothing, so they stay wired once the login window has done it.
    void createMenuAction(const QString &word);
    // Titles the application menu kMainMenuTitle, whatever the word.
    void setUpMainMenu(const QString &word);

    // Opens the maker's web site (the Help item).
    void helpAction();
    // Runs the About block (the About item).
    void aboutU();

    // What the About item runs; the latest caller wins. With a context, the
    // block is dropped when the context is destroyed.
    void setAboutUsBlock(std::function<void()> block, QObject *context = nullptr);
    // Kept for the main window; no menu item runs it.
    void setUpLoadFileBlock(std::function<void()> block, QObject *context = nullptr);
    std::function<void()> upLoadFileBlock() const;

    // Hides or shows the menu bar (the classroom hides it while it covers the
    // screen). Where there is no global menu, only the wish is kept.
    void setMenuBarVisible(bool visible);
    bool isMenuBarVisible() const { return m_menuBarVisible; }

private:
    struct Block
    {
        std::function<void()> function;
        QPointer<QObject> context;
        bool hasContext = false;

        std::function<void()> callable() const;
    };

    KoMenuManager();
    ~KoMenuManager() override;

    QPointer<QMenuBar> m_menuBar;
    QPointer<QMenu> m_mainMenu;
    QPointer<QAction> m_help;
    QPointer<QAction> m_aboutUs;
    Block m_aboutUsBlock;
    Block m_upLoadFileBlock;
    bool m_menuBarVisible = true;
    bool m_itemsWired = false;
};
