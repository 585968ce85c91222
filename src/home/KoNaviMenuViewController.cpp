/*
 * loadView sizes the popover from the title count and viewDidLoad adds one button per title. An
 * event filter on both the view and each row highlights the row under the pointer. A click passes
 * the row's tag to the block and then closes the popover's window.
 */
#include "home/KoNaviMenuViewController.h"

#include "ui/AttributedStringCustom.h"
#include "ui/BackgroundColor.h"
#include "ui/ColorCustom.h"
#include "ui/KoBGColorButton.h"

#include <QEvent>
#include <QMouseEvent>

const QStringList KoNaviMenuViewController::kTitles = {QStringLiteral("意见反馈"), QStringLiteral("关于我们"),
                                                       QStringLiteral("退出登录")};

void KoNaviMenuViewController::loadView()
{
    KoBasePopoverViewController::loadView();
    // Three rows of 40 give a height of 120.
    view()->setGeometry(0, 0, kWidth, kRowHeight * int(kTitles.size()));
    BackgroundColor::setBackgroundColor(view(), ColorCustom::rgbColor(73, 66, 67));
}

void KoNaviMenuViewController::viewDidLoad()
{
    KoBasePopoverViewController::viewDidLoad();
    QFont font;
    font.setPixelSize(16);
    for (int i = 0; i < kTitles.size(); ++i) {
        auto *row = new KoBGColorButton(view());
        // The tag is the title's index, which clickButton passes to the block.
        row->setTag(i);
        row->setNormalBGColor(Qt::transparent);
        row->setHighlightBGColor(ColorCustom::rgbColor(109, 104, 105));
        // Row i starts at y = i×40, so row 2 starts at 80.
        row->setGeometry(0, i * kRowHeight, kWidth, kRowHeight);
        row->setAttributedTitle(AttributedStringCustom::centeredAttributedString(kTitles.at(i), font, Qt::white));
        row->setCursor(Qt::PointingHandCursor);
        row->addTarget(this, &KoNaviMenuViewController::clickButton);
        // Moves over a row do not reach the menu's view; the row reports them.
        row->setMouseTracking(true);
        row->installEventFilter(this);
        m_rows.append(row);
    }
    view()->setMouseTracking(true);
    // The view's moves and leaves are handled in eventFilter below.
    view()->installEventFilter(this);
}

bool KoNaviMenuViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view()) {
        // The view's move positions share the rows' coordinates, so they can be tested against row
        // geometry directly.
        if (event->type() == QEvent::MouseMove)
            updataItemsbgColorWith(static_cast<QMouseEvent *>(event)->position());
        else if (event->type() == QEvent::Leave)
            for (KoBGColorButton *row : m_rows)
                row->turnToNormal();
    } else if (auto *row = qobject_cast<KoBGColorButton *>(watched);
               row && (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter)) {
        // The row's own position is in row coordinates, so its centre in the view stands in for
        // the pointer.
        updataItemsbgColorWith(QRectF(row->geometry()).center());
    }
    // Events are never consumed here; they continue to the base filter.
    return KoBasePopoverViewController::eventFilter(watched, event);
}

void KoNaviMenuViewController::updataItemsbgColorWith(const QPointF &point)
{
    for (KoBGColorButton *row : m_rows) {
        if (QRectF(row->geometry()).contains(point))
            row->turnToHighLight();
        else
            row->turnToNormal();
    }
}

void KoNaviMenuViewController::clickButton(KoBaseButton *button)
{
    if (m_clickMenuItemBlock)
        m_clickMenuItemBlock(button->tag());
    // The popover closes whether or not anyone listened.
    if (isViewLoaded() && view()->window() != view())
        view()->window()->close();
}
