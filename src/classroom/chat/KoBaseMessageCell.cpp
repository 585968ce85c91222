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
#include <QSvgRenderer>

namespace {

// The program's SVG image of that name, loaded once; none when missing.
QSvgRenderer *vectorImageNamed(const QString &name)
{
    static QHash<QString, QSvgRenderer *> renderers;
    auto found = renderers.find(name);
    if (found == renderers.end()) {
        auto *renderer = new QSvgRenderer(QStringLiteral(":/images/%1.svg").arg(name));
        if (!renderer->isValid()) {
            delete renderer;
            renderer = nullptr;
        }
        found = renderers.insert(name, renderer);
    }
    return found.value();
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
    // Drawn as a vector: a bubble around a very long line is taller than any
    // picture that could be made of it.
    if (QSvgRenderer *bubble = vectorImageNamed(bubbleImageName()))
        bubble->render(&painter, bubbleRect());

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
