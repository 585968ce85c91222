/*
 * Builds one section header: an arrow image, the title label and a red remove button, placed in a
 * row by resizeEvent. setCoursewareInfo shows a courseware's name and picks the arrow from its
 * open flag. A press on the header goes to the delegate as a click, and the button's clicks go to
 * it as a removal.
 */
#include "classroom/courseware/KoCoursewareSectionHeader.h"

#include "classroom/courseware/KoCoursewareSectionHeaderDelegate.h"
#include "ui/AttributedStringCustom.h"
#include "ui/BackgroundColor.h"
#include "ui/BundleImage.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/KoBaseButton.h"
#include "ui/KoImageView.h"
#include "ui/KoLabel.h"
#include "ui/ViewLayout.h"

#include <QMouseEvent>

KoCoursewareSectionHeader::KoCoursewareSectionHeader(QWidget *parent)
    : FlippedClipView(parent)
{
    BackgroundColor::setBackgroundColor(this, ColorCustom::rgbColor(205, 203, 203));

    m_sectionTitleL = KoLabel::singleLine(this);
    m_sectionTitleL->setFont(FontCustom::systemFontOfSize(14));
    m_sectionTitleL->setStyleSheet(QStringLiteral("background: green;"));

    m_imageView = new KoImageView(this);
    m_imageView->setImageScaling(KoImageView::Scaling::ProportionallyUpOrDown);

    m_deleteBtn = new KoBaseButton(this);
    m_deleteBtn->setBackgroundColor(Qt::red);
    m_deleteBtn->setAttributedTitle(
        AttributedStringCustom::centeredAttributedString(QStringLiteral("移除"), FontCustom::systemFontOfSize(14), Qt::white));
    // The button handles its own presses, so pressing it reaches deleteCourseWare and not the
    // header's mousePressEvent.
    connect(m_deleteBtn, &QAbstractButton::clicked, this, &KoCoursewareSectionHeader::deleteCourseWare);
}

void KoCoursewareSectionHeader::setCoursewareInfo(const KoCoursewareInfoPtr &courseware)
{
    m_coursewareInfo = courseware;
    // A null courseware is stored but leaves the old title and arrow in place.
    if (!courseware)
        return;
    m_sectionTitleL->setText(courseware->coursewareName);
    m_imageView->setImage(
        BundleImage::imageNamed(courseware->isOpen ? QStringLiteral("arrowOpen") : QStringLiteral("arrowClose")));
}

void KoCoursewareSectionHeader::clickCourseware()
{
    if (m_delegate)
        m_delegate->coursewareSectionHeaderDidClick(this);
}

void KoCoursewareSectionHeader::deleteCourseWare()
{
    if (m_delegate)
        m_delegate->coursewareSectionHeaderRemoveCourseware(this);
}

void KoCoursewareSectionHeader::mousePressEvent(QMouseEvent *event)
{
    FlippedClipView::mousePressEvent(event);
    clickCourseware();
}

void KoCoursewareSectionHeader::resizeEvent(QResizeEvent *event)
{
    FlippedClipView::resizeEvent(event);
    ViewLayout::setFrame(m_imageView, QRectF(5, 0, 20, height()));
    // The title is 20 high and centred vertically; at width 200 it spans x 28 to 168, and the
    // 32-wide button fills 168 to 200.
    const QRectF title(28, (height() - 20) / 2, width() - 60, 20);
    ViewLayout::setFrame(m_sectionTitleL, title);
    ViewLayout::setFrame(m_deleteBtn, QRectF(title.right(), 0, 32, height()));
}
