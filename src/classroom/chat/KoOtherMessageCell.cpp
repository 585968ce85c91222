/*
 * Lays out another sender's cell from the left: the avatar at kAvatarInset, a name label to its
 * right, and the text under the name. setUpSubViews adds the grey 16-pixel label, setMessageModel
 * fills it with the row's role name, and resizeEvent gives it its frame.
 */
#include "classroom/chat/KoOtherMessageCell.h"

#include "ui/KoLabel.h"
#include "ui/ViewLayout.h"

QRectF KoOtherMessageCell::avatarRect() const
{
    return QRectF(kAvatarInset, kAvatarTop, kAvatarSize, kAvatarSize);
}

QRectF KoOtherMessageCell::nameRect() const
{
    const double left = avatarRect().right() + 12;
    // std::max keeps the width at 0 in a cell narrower than the avatar plus both insets.
    return QRectF(left, kNameTop, std::max(0.0, width() - left - kAvatarInset), kNameHeight);
}

QRectF KoOtherMessageCell::textRect() const
{
    const QSizeF size = messageModel().msgSize();
    // The text starts 15 below the name's bottom: 6 + 16 + 15 gives y 37.
    return QRectF(avatarRect().right() + kTextGap, nameRect().bottom() + 15, size.width(), size.height());
}

void KoOtherMessageCell::setUpSubViews()
{
    KoBaseMessageCell::setUpSubViews();
    m_nameL = KoLabel::singleLine(this);
    QFont font = m_nameL->font();
    font.setPixelSize(16);
    m_nameL->setFont(font);
    QPalette colors = m_nameL->palette();
    colors.setColor(QPalette::WindowText, QColor(170, 170, 170));
    m_nameL->setPalette(colors);
}

void KoOtherMessageCell::setMessageModel(const ChatRow &row, ChatTextWorker *worker)
{
    KoBaseMessageCell::setMessageModel(row, worker);
    m_nameL->setText(row.model.roleName());
}

void KoOtherMessageCell::resizeEvent(QResizeEvent *)
{
    ViewLayout::setFrame(m_nameL, nameRect());
}
