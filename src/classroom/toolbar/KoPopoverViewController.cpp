/*
 * Builds a popover's single row of option buttons from a list of option models, keeps one of them
 * selected and reports clicks. setDataSource sizes the view to one 40-pixel square per option and
 * creates the buttons, each tagged with its index. Both setSelectIndex and clicks select through
 * the KoButtonSelection member. The event filter on the view and on every button paints hover. The
 * click block receives the option and its index even when the clicked button was already selected.
 */
#include "classroom/toolbar/KoPopoverViewController.h"

#include "ui/BackgroundColor.h"
#include "ui/BundleImage.h"
#include "ui/ColorCustom.h"
#include "ui/KoBGColorButton.h"
#include "ui/KoButtonSelection.h"


KoPopoverViewController::KoPopoverViewController()
{
    setBgColor(ColorCustom::lightBrown());
}

void KoPopoverViewController::viewDidLoad()
{
    KoBasePopoverViewController::viewDidLoad();
    BackgroundColor::setBackgroundColor(view(), ColorCustom::rgbColor(50, 55, 75));
    view()->setMouseTracking(true);
    view()->installEventFilter(this);
}

void KoPopoverViewController::setDataSource(const QList<KOToolBarButtonModel> &dataSource)
{
    m_dataSource = dataSource;
    // The width grows by kOptionSize per option: three options give a 120 x 40 view.
    view()->setGeometry(0, 0, int(dataSource.size()) * kOptionSize, kOptionSize);
    addButtons();
}

void KoPopoverViewController::addButtons()
{
    for (int j = 0; j < m_dataSource.size(); ++j) {
        KoBGColorButton *button = KoBGColorButton::mainStyleBtn(view());
        // The tag equals the button's position in m_buttons and in m_dataSource, so comparing tags
        // in buttonClick compares options.
        button->setTag(j);
        button->setGeometry(kOptionSize * j, 0, kOptionSize, kOptionSize);
        button->setImage(BundleImage::imageNamed(m_dataSource[j].image));
        button->setMouseTracking(true);
        button->installEventFilter(this);
        button->addTarget(this, &KoPopoverViewController::buttonClick);
        button->show();
        m_buttons.append(button);
    }
}

void KoPopoverViewController::setSelectIndex(qint64 index)
{
    m_selectIndex = index;
    // kNotFound is qint64's maximum and fails this range check, so nothing is selected, yet
    // m_selectIndex still records it.
    if (index >= 0 && index < m_dataSource.size())
        selectedBtnAtIndex(int(index));
}

void KoPopoverViewController::selectedBtnAtIndex(int index)
{
    if (index >= 0 && index < m_buttons.size())
        m_selection.select(m_buttons[index]);
}

void KoPopoverViewController::buttonClick(KoBaseButton *clicked)
{
    const int index = int(m_buttons.indexOf(static_cast<KoBGColorButton *>(clicked)));
    if (index < 0)
        return;
    // An already selected button is not reselected, but the block below still runs for it.
    if (!m_selection.selected() || m_selection.selected()->tag() != clicked->tag())
        selectedBtnAtIndex(index);
    if (m_clickBlock && index < m_dataSource.size())
        m_clickBlock(m_dataSource[index], index);
}

bool KoPopoverViewController::eventFilter(QObject *watched, QEvent *event)
{
    std::optional<QPointF> point;
    // Hover is painted only once the view exists, because hoverPoint is handed view().
    if (isViewLoaded() && KoButtonSelection::hoverPoint(view(), watched, event, point))
        KoButtonSelection::paintHover(m_buttons, point);
    return KoBasePopoverViewController::eventFilter(watched, event);
}
