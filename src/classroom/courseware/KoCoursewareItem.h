#pragma once

#include "courses/KoCoursewarePageInfo.h"
#include "ui/KoFlippedView.h"
#include "ui/KoImageView.h"
#include "ui/KoLabel.h"

#include <QPointer>

class KoCoursewareItemDelegate;

// One page cell of the courseware list: the page's thumbnail and its number,
// in the normal, hovered or selected look.
class KoCoursewareItem : public KoFlippedView
{
    Q_OBJECT

public:
    enum class Look { Normal, Hovered, Selected };

    static constexpr QSizeF kSize{200, 100};
    static constexpr QSizeF kPageLabelSize{25, 18};

    explicit KoCoursewareItem(QWidget *parent = nullptr);

    const KoCoursewarePageInfoPtr &coursewarePageInfo() const { return m_coursewarePageInfo; }
    // Shows the page: its number, its look, and the placeholder image until
    // its thumbnail arrives.
    void setCoursewarePageInfo(const KoCoursewarePageInfoPtr &page);
    void setDelegate(KoCoursewareItemDelegate *delegate) { m_delegate = delegate; }

    void normalState();
    void selectedState();
    void itemHightLightState();
    Look look() const { return m_look; }

    KoLabel *pageL() const { return m_pageL; }
    KoImageView *coursesareImageView() const { return m_coursesareImageView; }

protected:
    void setUpSubViews() override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void applyLook(Look look, const QColor &background, const QColor &number);

    KoCoursewarePageInfoPtr m_coursewarePageInfo;
    KoCoursewareItemDelegate *m_delegate = nullptr;
    QPointer<KoLabel> m_pageL;
    QPointer<KoImageView> m_coursesareImageView;
    Look m_look = Look::Normal;
};
