#pragma once

#include "classroom/beauty/KoFaceItemInfo.h"
#include "classroom/beauty/KoFaceUnityItem.h"
#include "ui/KoFlippedView.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <memory>

class FUItemChooser;
class KoFaceTitleView;
class KoLabel;
#include <QScrollArea>

// The face-effect panel over the student's own video: tabs of props,
// expressions and gestures, and face shapes over a strip of round item
// pictures, and a hint line. A click chooses or drops an item through the
// beauty-filter manager. 128 high and as wide as the tile.
class KoFaceUnityView : public KoFlippedView, public KoFaceUnityItemDelegate
{
    Q_OBJECT

public:
    using ItemGroup = QList<std::shared_ptr<KoFaceItemInfo>>;

    static constexpr int kHeight = 128;

    // The manager's chooser, or the process's manager when null.
    explicit KoFaceUnityView(FUItemChooser *chooser = nullptr, QWidget *parent = nullptr);

    QList<ItemGroup> items() const { return m_items; }
    ItemGroup dataSource() const { return m_dataSource; }
    QList<int> groupSelectIndex() const { return m_groupSelectIndex; }
    QStringList tips() const;
    int currentTitleIndex() const;

    KoFaceTitleView *titleView() const { return m_titleView; }
    QScrollArea *scrollView() const { return m_scrollView; }
    KoLabel *tipsLabel() const { return m_tipsLabel; }
    // The cells of the shown tab, in order.
    QList<KoFaceUnityItem *> cells() const;

    void selectedTitleAtIndex(int index);
    void faceUnityItemWasClicked(KoFaceUnityItem *item) override;
    void didSelectedItemAtIndex(int position);
    void didSelectedItem(const QString &itemName);
    void dismissTipLabel();

    // How long a hint stays (2 s; tests shorten it).
    void setHintDuration(int milliseconds) { m_hintTimer.setInterval(milliseconds); }

protected:
    void setUpSubViews() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showHint(const QString &hint);
    void reloadData();
    void layoutSubviews();

    FUItemChooser &m_chooser;
    QList<ItemGroup> m_items;
    ItemGroup m_dataSource;
    QList<int> m_groupSelectIndex;
    QPointer<KoFaceTitleView> m_titleView;
    QPointer<QScrollArea> m_scrollView;
    QPointer<QWidget> m_collectionView;
    QList<QPointer<KoFaceUnityItem>> m_cells;
    QPointer<KoLabel> m_tipsLabel;
    QTimer m_hintTimer;
};
