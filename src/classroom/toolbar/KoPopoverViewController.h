#pragma once

#include "ui/KoBasePopoverViewController.h"
#include "ui/KoButtonSelection.h"
#include "whiteboard/KOToolBarButtonModel.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <limits>

class KoBaseButton;
class KoBGColorButton;

// The content of a drawing-tool popover: one row of 40 x 40 buttons, one per
// option, the current option selected, and a block that gets the chosen
// option and its index (also when the selected option is clicked again).
class KoPopoverViewController : public KoBasePopoverViewController
{
    Q_OBJECT

public:
    using ClickBlock = std::function<void(const KOToolBarButtonModel &option, int index)>;

    static constexpr int kOptionSize = 40;
    // No option pre-selected.
    static constexpr qint64 kNotFound = std::numeric_limits<qint64>::max();

    KoPopoverViewController();

    QList<KOToolBarButtonModel> dataSource() const { return m_dataSource; }
    // Stores the options and makes their buttons; the view becomes
    // (count x 40, 40).
    void setDataSource(const QList<KOToolBarButtonModel> &dataSource);
    qint64 selectIndex() const { return m_selectIndex; }
    // Selects the option at the index; an index outside the options (the
    // not-found marker included) selects nothing.
    void setSelectIndex(qint64 index);
    void setClickBlock(ClickBlock block) { m_clickBlock = std::move(block); }

    QList<KoBGColorButton *> buttons() const { return m_buttons; }
    KoBGColorButton *lastSelBtn() const { return m_selection.selected(); }

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addButtons();
    void selectedBtnAtIndex(int index);
    void buttonClick(KoBaseButton *button);

    QList<KOToolBarButtonModel> m_dataSource;
    qint64 m_selectIndex = kNotFound;
    ClickBlock m_clickBlock;
    QList<KoBGColorButton *> m_buttons; // children of the view
    KoButtonSelection m_selection;
};
