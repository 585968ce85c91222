/*
 * Builds and fills the overlay that a device test step shows when a device fails. setUpSubViews
 * lays out a warning icon, a rich-text title, three hint lines and two buttons at fixed positions.
 * refreshLabel later fills them for one step from the two parallel static lists, then shows and
 * raises the view. The three mouse handlers accept every press, release and double click that
 * reaches the view, so none of them passes on to the page beneath.
 */
#include "devicetest/KoTestErrorView.h"

#include "devicetest/DeviceTestStyle.h"
#include "ui/BundleImage.h"
#include "ui/FontCustom.h"
#include "ui/KoBaseButton.h"
#include "ui/KoImageView.h"
#include "ui/KoLabel.h"
#include "ui/ViewLayout.h"

#include <QMouseEvent>

namespace {

// A run of the hint in the highlight colour. The runs are our own texts.
QString highlighted(const QString &text)
{
    // %1 is the colour's "#rrggbb" name. The text is escaped, so a "<" in it shows as text and
    // does not open a tag.
    return QStringLiteral("<span style=\"color:%1\">%2</span>")
        .arg(DeviceTestStyle::highlightColor().name(), text.toHtmlEscaped());
}

// A left-aligned, vertically centred 16-point rich-text label. Its plain text takes the palette's
// WindowText colour, and spans in the text override that colour.
QLabel *richLabel(QWidget *parent, const QColor &color)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setFont(FontCustom::systemFontOfSize(16));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

// Indexed by step. refreshLabel bounds its index by this list's size and then reads arrayContent
// at the same index, so both lists need the same length.
const QStringList &KoTestErrorView::arrayTitle()
{
    static const QStringList titles = {QStringLiteral("声音"), QStringLiteral("话筒"), QStringLiteral("摄像头")};
    return titles;
}

const QStringList &KoTestErrorView::arrayContent()
{
    static const QStringList contents = {QStringLiteral("耳机，扬声器"), QStringLiteral("麦克风"),
                                         QStringLiteral("摄像头")};
    return contents;
}

// The type argument is ignored; the texts arrive later through refreshLabel.
KoTestErrorView *KoTestErrorView::initWithTestType(int, const QRectF &frame, QWidget *parent)
{
    return ::create<KoTestErrorView>(frame, parent);
}

void KoTestErrorView::setUpSubViews()
{
    KoFlippedView::setUpSubViews();
    const qreal w = width();

    m_errorIcon = new KoImageView(this);
    m_errorIcon->setImage(BundleImage::imageNamed(QStringLiteral("notify_warn")));
    ViewLayout::setFrame(m_errorIcon, QRectF(20, 40, 44, 44));

    // The text column starts right of the icon (20 + 44 + 20 = 84) and keeps a 20-point right
    // margin, so on a 400-wide view textWidth is 296.
    const qreal left = 84;
    const qreal textWidth = w - 20 - left;
    m_labelTitle = richLabel(this, DeviceTestStyle::highlightColor());
    ViewLayout::setFrame(m_labelTitle, QRectF(left, 40, textWidth, 40));
    // The first hint is longer than the line: it wraps onto the 20 points
    // left free above the second hint.
    m_label1 = richLabel(this, DeviceTestStyle::accentColor());
    m_label1->setWordWrap(true);
    ViewLayout::setFrame(m_label1, QRectF(left, 80, textWidth, 60));
    m_label2 = DeviceTestStyle::hintLabel(QString(), this);
    ViewLayout::setFrame(m_label2, QRectF(left, 140, textWidth, 40));
    m_label3 = DeviceTestStyle::hintLabel(QString(), this);
    ViewLayout::setFrame(m_label3, QRectF(left, 188, textWidth, 40));

    m_buttonReTest = DeviceTestStyle::answerButton(QStringLiteral("重新检测"), this);
    // Two 120-wide buttons 20 apart, centred on the view's middle: on a width of 400 they span
    // 70–190 and 210–330.
    ViewLayout::setFrame(m_buttonReTest, QRectF(w / 2 - 10 - 120, 268, 120, 40));
    m_buttonNext = DeviceTestStyle::answerButton(QStringLiteral("下一页"), this);
    ViewLayout::setFrame(m_buttonNext, QRectF(w / 2 + 10, 268, 120, 40));
}

void KoTestErrorView::refreshLabel(int index)
{
    // An out-of-range index leaves the view as it is, neither shown nor refilled.
    if (index < 0 || index >= arrayTitle().size())
        return;
    show();
    raise();
    m_labelTitle->setText(highlighted(QStringLiteral("您的%1有异常，可能是").arg(arrayTitle().at(index))));
    // The plain runs are escaped separately from the highlighted ones, so markup characters in the
    // device names from arrayContent show as text.
    m_label1->setText(QStringLiteral("1.未检测到可用设备或设备异常，").toHtmlEscaped()
                      + highlighted(QStringLiteral("请尝试重新拔插"))
                      + QStringLiteral("%1，或者").arg(arrayContent().at(index)).toHtmlEscaped()
                      + highlighted(QStringLiteral("选择设备")) + QStringLiteral("重新检测"));
    m_label2->setText(QStringLiteral("2.可以尝试重启电脑"));
    m_label3->setText(QStringLiteral("3.如果没有解决，可以联系我们的技术支持提供帮助"));
}

void KoTestErrorView::mousePressEvent(QMouseEvent *event)
{
    // Accepting keeps the press from propagating to the parent page, so clicks on the overlay's
    // empty area reach nothing beneath. The buttons, as child widgets, get their own presses
    // first.
    event->accept();
}

void KoTestErrorView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void KoTestErrorView::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}
