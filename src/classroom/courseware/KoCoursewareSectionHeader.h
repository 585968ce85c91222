#pragma once

#include "courses/KoCoursewareInfo.h"
#include "ui/KoBaseButton.h"
#include "ui/KoImageView.h"
#include "ui/KoLabel.h"
#include "whiteboard/FlippedClipView.h"

#include <QPointer>

class KoCoursewareSectionHeaderDelegate;

// The header of one courseware in the list: an arrow that shows whether its
// section is open, the courseware's name and a remove button. A click
// anywhere but on the button opens or closes the section.
class KoCoursewareSectionHeader : public FlippedClipView
{
    Q_OBJECT

public:
    static constexpr qreal kHeight = 30;

    explicit KoCoursewareSectionHeader(QWidget *parent = nullptr);

    const KoCoursewareInfoPtr &coursewareInfo() const { return m_coursewareInfo; }
    // Shows the courseware's name (as plain text) and its open state.
    void setCoursewareInfo(const KoCoursewareInfoPtr &courseware);
    void setDelegate(KoCoursewareSectionHeaderDelegate *delegate) { m_delegate = delegate; }

    // The header's click and the remove button's action.
    void clickCourseware();
    void deleteCourseWare();

    KoLabel *sectionTitleL() const { return m_sectionTitleL; }
    KoImageView *imageView() const { return m_imageView; }
    KoBaseButton *deleteBtn() const { return m_deleteBtn; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    KoCoursewareInfoPtr m_coursewareInfo;
    KoCoursewareSectionHeaderDelegate *m_delegate = nullptr;
    QPointer<KoLabel> m_sectionTitleL;
    QPointer<KoImageView> m_imageView;
    QPointer<KoBaseButton> m_deleteBtn;
};
