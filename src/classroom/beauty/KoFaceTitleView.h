#pragma once

#include "ui/KoFlippedView.h"

#include <QPointer>
#include <QStringList>

#include <functional>

#include "classroom/beauty/KoTitleButton.h"
#include <QLabel>

// The tab bar of the face-effect panel: three titles, a separator line and an
// indicator that slides under the selected title.
class KoFaceTitleView : public KoFlippedView
{
    Q_OBJECT

public:
    explicit KoFaceTitleView(QWidget *parent = nullptr);

    QStringList titles() const { return m_titles; }
    QList<KoTitleButton *> btns() const { return m_btns; }
    KoTitleButton *lastSeletBtn() const { return m_lastSeletBtn; }
    QLabel *indicator() const { return m_indicator; }
    // Where the indicator is headed (it may still be moving there).
    QRectF indicatorTargetFrame() const { return m_indicatorTarget; }

    void setClickTitleButtonBlock(std::function<void(int index)> block) { m_clickTitleButtonBlock = std::move(block); }
    // The selected title's tag (-1 before any).
    int selectedIndex() const;

    void faceAction(KoTitleButton *button);
    void selectedButtonAtIndex(int index);

protected:
    void setUpSubViews() override;

private:
    QStringList m_titles;
    QList<KoTitleButton *> m_btns;
    QPointer<KoTitleButton> m_lastSeletBtn;
    QPointer<QLabel> m_indicator;
    QRectF m_indicatorTarget;
    std::function<void(int)> m_clickTitleButtonBlock;
};
