/*
 * Lays out the student's cell from the right: the avatar at the right edge, and the text ending
 * kTextGap left of it.
 */
#include "classroom/chat/KoMeMessageCell.h"

QRectF KoMeMessageCell::avatarRect() const
{
    return QRectF(width() - kAvatarInset - kAvatarSize, kAvatarTop, kAvatarSize, kAvatarSize);
}

QRectF KoMeMessageCell::textRect() const
{
    const QSizeF size = messageModel().msgSize();
    const QRectF avatar = avatarRect();
    return QRectF(avatar.x() - kTextGap - size.width(), avatar.y() + 10, size.width(), size.height());
}
