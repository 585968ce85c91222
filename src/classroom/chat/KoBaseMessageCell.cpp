#include "classroom/chat/KoBaseMessageCell.h"

#include "classroom/chat/ChatTextLayout.h"
#include "ui/BackgroundColor.h"
#include "ui/BundleImage.h"
#include "ui/ColorCustom.h"
#include "ui/KoImageView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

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
    m_messageModel = model;
    m_textLayout = std::make_unique<ChatTextLayout>(model.msg());
    m_messageModel.setMsgSize(m_textLayout->size());
    update();
}

QRectF KoBaseMessageCell::bubbleRect() const
{
    return textRect().adjusted(-kBubbleMargin, -kBubbleMargin, kBubbleMargin, kBubbleMargin);
}

void KoBaseMessageCell::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    KoImageView::paintImage(&painter, BundleImage::imageNamed(bubbleImageName()), bubbleRect().toRect(),
                            KoImageView::Scaling::AxesIndependently);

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

    painter.setPen(Qt::black);
    const QRectF text = textRect();
    m_textLayout->draw(&painter, text.topLeft(), QRectF(event->rect()).translated(-text.topLeft()));
}
