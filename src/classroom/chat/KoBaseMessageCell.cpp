#include "classroom/chat/KoBaseMessageCell.h"

#include "classroom/chat/ChatTextLayout.h"
#include "ui/BackgroundColor.h"
#include "ui/BundleImage.h"
#include "ui/ColorCustom.h"
#include "ui/KoImageView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QHash>
#include <QPainterPath>
#include <QPixmap>
#include <qdrawutil.h>

namespace {

// The bubble's corners keep their size however large the bubble grows: the
// picture is drawn in nine pieces, only the edges and the middle stretched.
void drawBubble(QPainter *painter, const QString &imageName, const QRectF &frame)
{
    static QHash<QString, QPixmap> pictures;
    auto found = pictures.find(imageName);
    if (found == pictures.end())
        found = pictures.insert(imageName, BundleImage::imageNamed(imageName).pixmap(QSize(40, 30)));
    const QPixmap &picture = found.value();
    if (picture.isNull())
        return;
    constexpr int kCorner = 8;
    qDrawBorderPixmap(painter, frame.toRect(), QMargins(kCorner, kCorner, kCorner, kCorner), picture);
}

} // namespace

KoBaseMessageCell::KoBaseMessageCell(QWidget *parent)
    : KoFlippedView(parent)
{
}

KoBaseMessageCell::~KoBaseMessageCell() = default;

void KoBaseMessageCell::setUpSubViews()
{
    KoFlippedView::setUpSubViews();
    BackgroundColor::setBackgroundColor(this, ColorCustom::rgbColor(229, 229, 229));
    m_textLayout = std::make_unique<ChatTextLayout>(QStringLiteral("Vantiko"));
}

void KoBaseMessageCell::setMessageModel(const KoMessageModel &model)
{
    m_textLayout = std::make_unique<ChatTextLayout>(model.msg());
    m_messageModel = KoMessageModel::messageModelWithMsgType(model.roleType(), m_textLayout->shownText());
    m_messageModel.setMsgSize(m_textLayout->size());
    m_messageModel.setSentLine(model.sentLine());
    setUndelivered(model.isUndelivered());
    update();
}

void KoBaseMessageCell::setUndelivered(bool undelivered)
{
    m_messageModel.setUndelivered(undelivered);
    setToolTip(undelivered ? QStringLiteral("未送达") : QString());
    update();
}

QRectF KoBaseMessageCell::undeliveredMarkRect() const
{
    constexpr double kSize = 16;
    constexpr double kGap = 4;
    const QRectF bubble = bubbleRect();
    return QRectF(bubble.left() - kGap - kSize, bubble.center().y() - kSize / 2, kSize, kSize);
}

QRectF KoBaseMessageCell::bubbleRect() const
{
    return textRect().adjusted(-kBubbleMargin, -kBubbleMargin, kBubbleMargin, kBubbleMargin);
}

void KoBaseMessageCell::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawBubble(&painter, bubbleImageName(), bubbleRect());

    const QRectF avatar = avatarRect();
    QPainterPath circle;
    circle.addRoundedRect(avatar, kAvatarSize / 2, kAvatarSize / 2);
    painter.save();
    painter.setClipPath(circle);
    KoImageView::paintImage(&painter, BundleImage::imageNamed(avatarImageName()), avatar.toRect(),
                            KoImageView::Scaling::AxesIndependently);
    painter.restore();
    painter.setPen(QPen(avatarBorderColor(), 1));
    painter.drawPath(circle);

    if (m_messageModel.isUndelivered()) {
        const QRectF mark = undeliveredMarkRect();
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(kUndeliveredColor);
        painter.drawEllipse(mark);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPixelSize(12);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(mark, Qt::AlignCenter, QStringLiteral("!"));
        painter.restore();
    }

    painter.setPen(Qt::black);
    const QRectF text = textRect();
    m_textLayout->draw(&painter, text.topLeft(), QRectF(event->rect()).translated(-text.topLeft()));
}
