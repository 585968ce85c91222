#pragma once

#include "ui/KoBasePopoverViewController.h"

#include <QList>
#include <QStringList>

#include <functional>

class KoBGColorButton;
class KoBaseButton;

// The top bar's menu: three rows, "意见反馈", "关于我们" and "退出登录"
// (indexes 0 to 2), 150 × 120 in the bar's colour; the row under the mouse is
// highlighted. A click reports the row's index, then closes the popover.
class KoNaviMenuViewController : public KoBasePopoverViewController
{
    Q_OBJECT

public:
    static constexpr int kWidth = 150;
    static constexpr int kRowHeight = 40;
    static const QStringList kTitles;

    using KoBasePopoverViewController::KoBasePopoverViewController;

    void setClickMenuItemBlock(std::function<void(int index)> block) { m_clickMenuItemBlock = std::move(block); }
    QList<KoBGColorButton *> rows() const { return m_rows; }

    void clickButton(KoBaseButton *button);

protected:
    void loadView() override;
    void viewDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updataItemsbgColorWith(const QPointF &point);

    std::function<void(int index)> m_clickMenuItemBlock;
    QList<KoBGColorButton *> m_rows;
};
