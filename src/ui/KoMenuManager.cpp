#include "ui/KoMenuManager.h"

#include "foundation/KoGeneralMethod.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

const QString KoMenuManager::kMainMenuTitle = QStringLiteral("Vantiko ");

namespace {
// Kept for the life of the process: a menu bar must not outlive the
// application object, which a static object's destructor would make it do.
KoMenuManager *g_sharedManager = nullptr;
} // namespace

KoMenuManager &KoMenuManager::sharedManager()
{
    if (!g_sharedManager)
        g_sharedManager = new KoMenuManager;
    return *g_sharedManager;
}

void KoMenuManager::resetForTesting()
{
    delete g_sharedManager;
    g_sharedManager = nullptr;
}

KoMenuManager::KoMenuManager()
    : m_menuBar(new QMenuBar(nullptr))
{
    m_mainMenu = m_menuBar->addMenu(QStringLiteral("Vantiko"));
    m_aboutUs = m_mainMenu->addAction(QStringLiteral("关于我们"));
    m_help = m_mainMenu->addAction(QStringLiteral("帮助"));
    m_aboutUs->setEnabled(false);
    m_help->setEnabled(false);
}

KoMenuManager::~KoMenuManager()
{
    delete m_menuBar.data();
}

void KoMenuManager::createMenuAction(const QString &word)
{
    if (word != QLatin1String("login") || m_itemsWired)
        return;
    m_itemsWired = true;
    connect(m_help, &QAction::triggered, this, &KoMenuManager::helpAction);
    connect(m_aboutUs, &QAction::triggered, this, &KoMenuManager::aboutU);
    m_help->setEnabled(true);
    m_aboutUs->setEnabled(true);
}

void KoMenuManager::setUpMainMenu(const QString &)
{
    m_mainMenu->setTitle(kMainMenuTitle);
}

void KoMenuManager::helpAction()
{
    KoGeneralMethod::goToOfficalWebsite();
}

void KoMenuManager::aboutU()
{
    if (const auto block = m_aboutUsBlock.callable())
        block();
}

std::function<void()> KoMenuManager::Block::callable() const
{
    if (hasContext && !context)
        return nullptr;
    return function;
}

void KoMenuManager::setAboutUsBlock(std::function<void()> block, QObject *context)
{
    m_aboutUsBlock = Block{std::move(block), context, context != nullptr};
}

void KoMenuManager::setUpLoadFileBlock(std::function<void()> block, QObject *context)
{
    m_upLoadFileBlock = Block{std::move(block), context, context != nullptr};
}

std::function<void()> KoMenuManager::upLoadFileBlock() const
{
    return m_upLoadFileBlock.callable();
}

void KoMenuManager::setMenuBarVisible(bool visible)
{
    m_menuBarVisible = visible;
    // A parentless menu bar that is not exported to a global menu would turn
    // into a window of its own if shown.
    if (m_menuBar->isNativeMenuBar())
        m_menuBar->setVisible(visible);
}
