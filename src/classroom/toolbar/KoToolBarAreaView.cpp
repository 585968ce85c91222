/*
 * Builds the drawing toolbar and routes each tool click to the shared pen model and to a popover
 * of options. setUpSubViews makes six tool buttons plus the finish button, and resizeEvent stacks
 * the tools 57 pixels apart and keeps the finish button near the bottom. A pen, text, shape,
 * eraser or colour click sets the pen and builds a KoPopoverViewController from the matching
 * option list, with the pen's current choice preselected. It is shown in one reused KoPopover
 * beside the button. The chosen option's block writes back to the pen and closes the popover. The
 * filter on the popover turns a press on a tool into a direct click.
 */
#include "classroom/toolbar/KoToolBarAreaView.h"

#include "classroom/ChannelCommands.h"
#include "classroom/toolbar/KoPopoverViewController.h"
#include "ui/BackgroundColor.h"
#include "ui/BundleImage.h"
#include "ui/ColorCustom.h"
#include "ui/KoBGColorButton.h"
#include "ui/KoButtonSelection.h"
#include "ui/KoPopover.h"
#include "whiteboard/KoPenModel.h"

#include <QMouseEvent>

namespace {

// The enumerators must follow the order of the lists in dataSource(), because optionListOfTag's
// result indexes it.
enum OptionList { kPenWidths, kTextSizes, kShapeList, kEraserWidths, kColors };

// Clear and any other unlisted tag fall to the pen widths; buttonClick returns before reaching the
// list for those.
OptionList optionListOfTag(int tag)
{
    switch (tag) {
    case KoToolBarAreaView::kTextTag: return kTextSizes;
    case KoToolBarAreaView::kShapeTag: return kShapeList;
    case KoToolBarAreaView::kEraserTag: return kEraserWidths;
    case KoToolBarAreaView::kColorTag: return kColors;
    default: return kPenWidths;
    }
}

// Each pair is an image name and the option's additional parameter; every option starts
// unselected.
QList<KOToolBarButtonModel> options(std::initializer_list<std::pair<const char *, const char *>> rows)
{
    QList<KOToolBarButtonModel> list;
    for (const auto &[image, param] : rows)
        list.append({QString::fromLatin1(image), QString::fromLatin1(param), false});
    return list;
}

struct ToolButtonEntry
{
    int tag;
    const char *image;
};

// Array order is button order: index 0 (pen) is what setUpSubViews selects, and resizeEvent puts
// index i at y = 57 * i.
constexpr ToolButtonEntry kToolButtons[] = {
    {KoToolBarAreaView::kPenTag, "draw_pen"},     {KoToolBarAreaView::kTextTag, "draw_text"},
    {KoToolBarAreaView::kShapeTag, "shape"},      {KoToolBarAreaView::kEraserTag, "eraser"},
    {KoToolBarAreaView::kColorTag, "color5"},     {KoToolBarAreaView::kClearTag, "clear_screen"},
};

} // namespace

const QList<QList<KOToolBarButtonModel>> &KoToolBarAreaView::dataSource()
{
    // Built once on the first call and kept for the process's lifetime; pen and eraser share one
    // widths list.
    static const QList<QList<KOToolBarButtonModel>> lists = [] {
        const QList<KOToolBarButtonModel> widths = options({{"pen3", "8"}, {"pen2", "5"}, {"pen1", "3"}});
        return QList<QList<KOToolBarButtonModel>>{
            widths,
            options({{"text3", "56.0"}, {"text2", "35.0"}, {"text1", "21.0"}}),
            options({{"rect", "03"}, {"line", "02"}, {"fillpse", "04"}}),
            widths, // the eraser's widths are the pen's, times 5
            options({{"color_red", "color1"},
                     {"color_blue", "color2"},
                     {"color_green", "color3"},
                     {"color_yellow", "color4"},
                     {"color_black", "color5"},
                     {"color_white", "color6"}}),
        };
    }();
    return lists;
}

const QStringList &KoToolBarAreaView::shapes()
{
    // Same order as the shape options (rect, line, ellipse), so an index found here is also that
    // option's index in the popover.
    static const QStringList modes{KoPenModel::kRectMode, KoPenModel::kLineMode, KoPenModel::kEllipseMode};
    return modes;
}

void KoToolBarAreaView::setUpSubViews()
{
    KoFlippedView::setUpSubViews();
    BackgroundColor::setBackgroundColor(this, ColorCustom::lightBrown());
    setMouseTracking(true);
    installEventFilter(this);
    for (const ToolButtonEntry &entry : kToolButtons) {
        KoBGColorButton *button = KoBGColorButton::mainStyleBtn(this);
        button->setTag(entry.tag);
        button->setImage(BundleImage::imageNamed(QString::fromLatin1(entry.image)));
        button->addTarget(this, &KoToolBarAreaView::buttonClick);
        m_toolButtons.append(button);
    }
    // Matches the colour button's starting image in kToolButtons.
    m_colorImageName = QStringLiteral("color5");
    selectedBtnAtIndex(0);

    m_applyLeaveBtn = KoBGColorButton::mainStyleBtn(this);
    m_applyLeaveBtn->setImage(BundleImage::imageNamed(QStringLiteral("finish_course")));
    m_applyLeaveBtn->setAlternateImage(BundleImage::imageNamed(QStringLiteral("finish_course0")));
    m_applyLeaveBtn->setShowsAlternateImageWhenPressed(true);
    m_applyLeaveBtn->addTarget(this, &KoToolBarAreaView::applayLeaveClass);
    // allButtons includes the finish button, so it gets hover painting too.
    for (KoBGColorButton *button : allButtons()) {
        button->setMouseTracking(true);
        button->installEventFilter(this);
    }
}

void KoToolBarAreaView::resizeEvent(QResizeEvent *)
{
    // The pitch exceeds the height by 2, leaving a gap: the eraser (index 3) sits at y = 171, 55
    // high.
    for (int i = 0; i < m_toolButtons.size(); ++i)
        m_toolButtons[i]->setGeometry(0, kButtonPitch * i, width(), kButtonHeight);
    // For a height of 600 the finish button sits at y = 600 - 40 - 55 = 505.
    m_applyLeaveBtn->setGeometry(0, height() - kFinishBottomMargin - kButtonHeight, width(), kButtonHeight);
}

QList<KoBGColorButton *> KoToolBarAreaView::allButtons() const
{
    QList<KoBGColorButton *> all = m_toolButtons;
    all.append(m_applyLeaveBtn);
    return all;
}

KoBGColorButton *KoToolBarAreaView::buttonWithTag(int tag) const
{
    for (KoBGColorButton *button : m_toolButtons) {
        if (button->tag() == tag)
            return button;
    }
    return nullptr;
}

KoPopoverViewController *KoToolBarAreaView::popoverController() const
{
    return m_popover ? qobject_cast<KoPopoverViewController *>(m_popover->contentViewController()) : nullptr;
}

void KoToolBarAreaView::selectedBtnAtIndex(int index)
{
    // Indices 0 to 5 are the tools in kToolButtons order; 6 is the finish button, appended last.
    const QList<KoBGColorButton *> all = allButtons();
    if (index >= 0 && index < all.size())
        m_selection.select(all[index]);
}

qint64 KoToolBarAreaView::currentShapeIndex() const
{
    const qsizetype found = shapes().indexOf(KoPenModel::sharePen().drawMode());
    // A draw mode that is not a shape (pen, eraser, text) gives kNotFound, which the popover's
    // setSelectIndex ignores.
    return found < 0 ? kNotFound : qint64(found);
}

void KoToolBarAreaView::toolBarAreaButtonStateChange(bool enabled)
{
    for (KoBGColorButton *button : allButtons()) {
        // Only the selected button is repainted; the others keep their look.
        if (button->selectState()) {
            if (enabled)
                button->turnToSelected();
            else
                button->turnToNormal();
        }
        // The finish button is skipped here, so it stays clickable whatever the grant.
        if (button != m_applyLeaveBtn)
            button->setEnabled(enabled);
    }
}

void KoToolBarAreaView::applayLeaveClass(KoBaseButton *)
{
    if (KoToolBarAreaViewDelegate *delegate = m_delegate.get())
        delegate->toolBarAreaViewApplyLeaveClass(this);
}

KoPopover *KoToolBarAreaView::ensurePopover()
{
    // Created on first use and reused afterwards; the filter routes presses that reach it through
    // pressOutsidePopover.
    if (!m_popover) {
        m_popover = new KoPopover(this);
        m_popover->installEventFilter(this);
    }
    return m_popover;
}

void KoToolBarAreaView::closePopover()
{
    if (m_popover)
        m_popover->close();
}

void KoToolBarAreaView::buttonClick(KoBaseButton *button)
{
    // Any open popover closes first, even on a second click of the same tool.
    closePopover();
    const int tag = button->tag();
    if (tag == kClearTag) {
        if (KoToolBarAreaViewDelegate *delegate = m_delegate.get())
            delegate->toolBarAreaViewClearBlankBoard(this);
        return;
    }
    // Shape and colour leave the selection alone here; the shape button is selected only once a
    // shape is chosen, and the colour button never is.
    const bool selectsAtOnce = tag == kPenTag || tag == kTextTag || tag == kEraserTag;
    if (selectsAtOnce && (!lastSelBtn() || lastSelBtn()->tag() != tag))
        m_selection.select(static_cast<KoBGColorButton *>(button));

    KoPenModel &pen = KoPenModel::sharePen();
    // The blocks outlive this call inside the popover's controller; the guarded pointer makes them
    // do nothing if the toolbar is gone.
    QPointer<KoToolBarAreaView> self(this);
    KoPopoverViewController::ClickBlock choice;
    switch (tag) {
    case kPenTag:
    case kEraserTag:
        // The pen mode is switched at click time, before a width is picked, so setLineWidthAtIndex
        // sees the eraser mode and scales by 5.
        if (tag == kPenTag)
            pen.setPointsPen();
        else
            pen.setEraserPen();
        choice = [self](const KOToolBarButtonModel &option, int index) {
            if (self)
                self->setLineWidthAtIndex(option, index);
        };
        break;
    case kTextTag:
        pen.setNotePen();
        choice = [self](const KOToolBarButtonModel &option, int index) {
            if (!self)
                return;
            KoPenModel &pen = KoPenModel::sharePen();
            pen.setSizeIndex(index);
            // A text option's parameter such as "56.0" parses to 56.0 and is truncated to 56 for
            // the font.
            pen.setFont(KoPenModel::noteFont(int(option.additionalParam.toDouble())));
            self->closePopover();
        };
        break;
    case kShapeTag:
        choice = [self](const KOToolBarButtonModel &option, int) {
            if (!self)
                return;
            KoPenModel::sharePen().setShapePen(option.additionalParam);
            self->m_selection.select(self->buttonWithTag(kShapeTag));
            self->closePopover();
        };
        break;
    case kColorTag:
        choice = [self](const KOToolBarButtonModel &option, int index) {
            if (!self)
                return;
            KoPenModel::sharePen().setColorIndex(index);
            self->m_colorImageName = option.additionalParam;
            self->colorBtn()->setImage(BundleImage::imageNamed(option.additionalParam));
            self->closePopover();
        };
        break;
    default:
        return;
    }
    // Pen, text and eraser share the pen's size index; shape uses the draw mode's position and
    // colour the colour index.
    const qint64 preselected = tag == kShapeTag ? currentShapeIndex()
                               : tag == kColorTag ? pen.colorIndex()
                                                  : pen.sizeIndex();
    auto *controller = ::create<KoPopoverViewController>();
    controller->setClickBlock(std::move(choice));
    // The options must be set before the selection, since setSelectIndex selects only among the
    // buttons this call creates.
    controller->setDataSource(dataSource()[optionListOfTag(tag)]);
    controller->setSelectIndex(preselected);
    KoPopover *popover = ensurePopover();
    popover->setContentViewController(controller);
    popover->showRelativeToRect(QRectF(button->rect()), button, Qt::RightEdge);
    m_currentPopoverBtn = button;
}

void KoToolBarAreaView::setLineWidthAtIndex(const KOToolBarButtonModel &option, int index)
{
    KoPenModel &pen = KoPenModel::sharePen();
    // An option of "8" gives a pen width of 8 but an eraser width of 40.
    const qint64 factor = pen.drawMode() == KoPenModel::kEraserMode ? 5 : 1;
    pen.setLineWidth(option.additionalParam.toLongLong() * factor);
    pen.setSizeIndex(index);
    closePopover();
}

void KoToolBarAreaView::grantAction(KoBaseButton *button)
{
    // The state is flipped first, so the image and the grant command below use the new state.
    button->setSelectState(!button->selectState());
    KoToolBarAreaViewDelegate *delegate = m_delegate.get();
    switch (button->tag()) {
    case 10:
        if (delegate)
            delegate->toolBarAreaViewApplyDelayTime(this);
        break;
    case 9:
        if (delegate)
            delegate->toolBarAreaViewApplyBecomeBroadcast(this);
        break;
    case 8:
        button->setImage(BundleImage::imageNamed(button->selectState() ? QStringLiteral("allowdraw_check")
                                                                       : QStringLiteral("allowdraw_uncheck")));
        if (delegate)
            delegate->grantPenCMD(this, ChannelCommands::penGrant(button->selectState()));
        break;
    default:
        break;
    }
}

bool KoToolBarAreaView::pressOutsidePopover(QMouseEvent *press)
{
    const QPoint global = press->globalPosition().toPoint();
    // A press inside the popover is not consumed and reaches the popover as usual.
    if (m_popover->rect().contains(m_popover->mapFromGlobal(global)))
        return false;
    // A press on a tool closes the popover and clicks the tool in one go,
    // without a replay of the press by the window system.
    for (KoBGColorButton *button : m_toolButtons) {
        // Only an enabled, visible tool under the press point counts.
        if (button->isEnabled() && button->isVisible() && button->rect().contains(button->mapFromGlobal(global))) {
            // Replay is suppressed only while closing, so the press is not delivered again on top
            // of the direct click below.
            m_popover->setAttribute(Qt::WA_NoMouseReplay, true);
            closePopover();
            m_popover->setAttribute(Qt::WA_NoMouseReplay, false);
            button->click();
            return true;
        }
    }
    // A press on anything else is not consumed here.
    return false;
}

bool KoToolBarAreaView::eventFilter(QObject *watched, QEvent *event)
{
    // Presses on the popover are handled before any hover painting.
    if (watched == m_popover && event->type() == QEvent::MouseButtonPress)
        return pressOutsidePopover(static_cast<QMouseEvent *>(event));
    std::optional<QPointF> point;
    if (KoButtonSelection::hoverPoint(this, watched, event, point))
        KoButtonSelection::paintHover(allButtons(), point);
    return KoFlippedView::eventFilter(watched, event);
}
