/*
 * Declares the cell for the student's own chat line, with the me identifier, right-side avatar and
 * text frames, and its own avatar image, bubble image and avatar border colour.
 */
#pragma once

#include "classroom/chat/KoBaseMessageCell.h"

// The student's own line, on the right.
class KoMeMessageCell : public KoBaseMessageCell
{
    Q_OBJECT

public:
    using KoBaseMessageCell::KoBaseMessageCell;

    QString identifier() const override { return KoMessageModel::kMeIdentifier; }
    QRectF avatarRect() const override;
    QRectF textRect() const override;

protected:
    QString avatarImageName() const override { return QStringLiteral("student_header"); }
    QString bubbleImageName() const override { return QStringLiteral("meMessageBG1"); }
    QColor avatarBorderColor() const override { return QColor(233, 79, 99); }
};
