#pragma once

#include "classroom/beauty/KoFaceItemInfo.h"

#include <QWidget>

#include <memory>

class KoFaceUnityItem;

class KoFaceUnityItemDelegate
{
public:
    virtual ~KoFaceUnityItemDelegate() = default;
    virtual void faceUnityItemWasClicked(KoFaceUnityItem *item) = 0;
};

// A round item picture of the face-effect panel, with a blue ring when the
// item is chosen. A single click tells the delegate; the second click of a
// double click does nothing.
class KoFaceUnityItem : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSize = 34;

    explicit KoFaceUnityItem(QWidget *parent = nullptr);

    std::shared_ptr<KoFaceItemInfo> itemInfo() const { return m_itemInfo; }
    void setItemInfo(std::shared_ptr<KoFaceItemInfo> itemInfo);
    // The item's position in the shown tab.
    int position() const { return m_position; }
    void setPosition(int position) { m_position = position; }
    // Held weakly: the panel that owns the cell.
    void setDelegate(KoFaceUnityItemDelegate *delegate) { m_delegate = delegate; }

    int borderWidth() const { return m_itemInfo && m_itemInfo->isSelected ? 2 : 0; }
    static QColor borderColor();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    std::shared_ptr<KoFaceItemInfo> m_itemInfo;
    QPixmap m_image;
    int m_position = 0;
    KoFaceUnityItemDelegate *m_delegate = nullptr;
};
