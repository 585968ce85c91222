#pragma once

#include "courses/KoCoursewareInfo.h"
#include "ui/KoDelegatePointer.h"
#include "ui/KoBGColorButton.h"
#include "ui/KoButtonSelection.h"
#include "ui/KoFlippedView.h"
#include "ui/KoPopover.h"
#include "whiteboard/KOToolBarButtonModel.h"

#include <QList>
#include <QPointer>

#include <limits>
#include <optional>

class KoPopoverViewController;
class QMouseEvent;
class KoToolBarAreaView;

// What the classroom does for the drawing toolbar.
class KoToolBarAreaViewDelegate
{
public:
    virtual ~KoToolBarAreaViewDelegate() = default;
    virtual void toolBarAreaViewClearBlankBoard(KoToolBarAreaView *) {}
    virtual void toolBarAreaViewApplyLeaveClass(KoToolBarAreaView *) {}
    virtual void toolBarAreaViewApplyDelayTime(KoToolBarAreaView *) {}
    virtual void toolBarAreaViewApplyBecomeBroadcast(KoToolBarAreaView *) {}
    // A pen grant command ("15" or "16") to relay.
    virtual void grantPenCMD(KoToolBarAreaView *, const QString &) {}
    virtual void openCoursewareInfo(KoToolBarAreaView *, const KoCoursewareInfoPtr &) {}
};

// The drawing toolbar at the classroom's left edge: pen, text, shape, eraser,
// colour and clear-board buttons, each tool with a popover of choices written
// into the process's pen, and the button that asks to finish the lesson.
// The tools take clicks only while the teacher grants the pen; the finish
// button always does.
class KoToolBarAreaView : public KoFlippedView
{
    Q_OBJECT

public:
    enum Tag { kPenTag = 1, kTextTag, kShapeTag, kEraserTag, kColorTag, kClearTag };
    static constexpr int kButtonHeight = 55;
    static constexpr int kButtonPitch = 57;
    static constexpr int kFinishBottomMargin = 40;
    static constexpr qint64 kNotFound = std::numeric_limits<qint64>::max();

    // The option lists, in the order pen widths, text sizes, shapes, eraser
    // widths, colours.
    static const QList<QList<KOToolBarButtonModel>> &dataSource();
    static const QStringList &shapes();

    using KoFlippedView::KoFlippedView;

    void setDelegate(KoToolBarAreaViewDelegate *delegate) { m_delegate.set(delegate); }

    // The six tool buttons (tags 1-6) and the finish button.
    QList<KoBGColorButton *> toolButtons() const { return m_toolButtons; }
    KoBGColorButton *buttonWithTag(int tag) const;
    KoBGColorButton *colorBtn() const { return buttonWithTag(kColorTag); }
    KoBGColorButton *applyLeaveBtn() const { return m_applyLeaveBtn; }
    KoBGColorButton *lastSelBtn() const { return m_selection.selected(); }
    // The image name the colour button shows.
    QString colorImageName() const { return m_colorImageName; }

    // The popover (none before the first tool click) and its current content.
    KoPopover *popover() const { return m_popover; }
    KoPopoverViewController *popoverController() const;

    // The position of the pen's draw mode among the shapes, or kNotFound.
    qint64 currentShapeIndex() const;
    // The pen grant changed: tools enabled or disabled, the selected one
    // painted selected or normal. The finish button stays enabled.
    void toolBarAreaButtonStateChange(bool enabled);
    void selectedBtnAtIndex(int index);

    // Not reached by any button: tag 8 (pen grant), 9 (become anchor), 10
    // (delay).
    void grantAction(KoBaseButton *button);

protected:
    void setUpSubViews() override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buttonClick(KoBaseButton *button);
    void applayLeaveClass(KoBaseButton *button);
    void setLineWidthAtIndex(const KOToolBarButtonModel &option, int index);
    void closePopover();
    // A press that reaches the open popover from outside it; true when it
    // was a click on a tool.
    bool pressOutsidePopover(QMouseEvent *press);
    KoPopover *ensurePopover();
    QList<KoBGColorButton *> allButtons() const;

    KoDelegatePointer<KoToolBarAreaViewDelegate> m_delegate;
    QList<KoBGColorButton *> m_toolButtons; // children
    QPointer<KoBGColorButton> m_applyLeaveBtn;
    KoButtonSelection m_selection;
    QPointer<KoBaseButton> m_currentPopoverBtn;
    QPointer<KoPopover> m_popover;
    QString m_colorImageName;
};
