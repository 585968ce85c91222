#include "classroom/toolbar/KoPopoverViewController.h"

#include "ui/BackgroundColor.h"
#include "ui/BundleImage.h"
#include "ui/ColorCustom.h"
#include "ui/KoBGColorButton.h"

#include <QMouseEvent>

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
    view()->setGeometry(0, 0, int(dataSource.size()) * kOptionSize, kOptionSize);
    addButtons();
}

void KoPopoverViewController::addButtons()
{
    for (int j = 0; j < m_dataSource.size(); ++j) {
        KoBGColorButton *button = KoBGColorButton::mainStyleBtn(view());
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
    if (index >= 0 && index < m_dataSource.size())
        selectedBtnAtIndex(int(index));
}

void KoPopoverViewController::selectedBtnAtIndex(int index)
{
    if (index < 0 || index >= m_buttons.size())
        return;
    if (m_lastSelBtn)
        m_lastSelBtn->setSelectState(false);
    m_lastSelBtn = m_buttons[index];
    m_lastSelBtn->setSelectState(true);
}

void KoPopoverViewController::buttonClick(KoBaseButton *clicked)
{
    const int index = int(m_buttons.indexOf(static_cast<KoBGColorButton *>(clicked)));
    if (index < 0)
        return;
    if (!m_lastSelBtn || m_lastSelBtn->tag() != clicked->tag())
        selectedBtnAtIndex(index);
    if (m_clickBlock && index < m_dataSource.size())
        m_clickBlock(m_dataSource[index], index);
}

void KoPopoverViewController::hoverAt(const std::optional<QPointF> &point)
{
    for (KoBGColorButton *button : m_buttons) {
        if (button->selectState())
            button->turnToSelected();
        else if (point && QRectF(button->geometry()).contains(*point))
            button->turnToHighLight();
        else
            button->turnToNormal();
    }
}

bool KoPopoverViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (isViewLoaded() && (watched == view() || watched->parent() == view())) {
        auto *widget = static_cast<QWidget *>(watched);
        switch (event->type()) {
        case QEvent::MouseMove:
            hoverAt(widget->mapTo(view(), static_cast<QMouseEvent *>(event)->position()));
            break;
        case QEvent::Enter:
            hoverAt(view()->mapFromGlobal(QCursor::pos()).toPointF());
            break;
        case QEvent::Leave:
            if (watched == view())
                hoverAt(std::nullopt);
            break;
        default:
            break;
        }
    }
    return KoBasePopoverViewController::eventFilter(watched, event);
}
