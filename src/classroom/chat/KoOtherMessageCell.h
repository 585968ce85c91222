/*
 * Declares the cell for another sender's chat line. On top of the base cell it adds a role-name
 * label, and overrides the identifier, the avatar and text frames, and the avatar, bubble and
 * border looks.
 */
#pragma once

#include "classroom/chat/KoBaseMessageCell.h"

#include "ui/KoLabel.h"

#include <QPointer>


// Anyone else's line, on the left, under the sender's role name.
class KoOtherMessageCell : public KoBaseMessageCell
{
    Q_OBJECT

public:
    // The label spans y 6 to 22, and textRect starts 15 below that.
    static constexpr double kNameTop = 6;
    static constexpr double kNameHeight = 16;

    using KoBaseMessageCell::KoBaseMessageCell;

    QString identifier() const override { return KoMessageModel::kOtherIdentifier; }
    QRectF avatarRect() const override;
    QRectF textRect() const override;
    KoLabel *nameL() const { return m_nameL; }
    void setMessageModel(const ChatRow &row, ChatTextWorker *worker) override;

protected:
    void setUpSubViews() override;
    void resizeEvent(QResizeEvent *event) override;
    QString avatarImageName() const override { return QStringLiteral("teacher_header"); }
    QString bubbleImageName() const override { return QStringLiteral("otherMessageBG1"); }
    QColor avatarBorderColor() const override { return QColor(94, 133, 200); }

private:
    QRectF nameRect() const;

    QPointer<KoLabel> m_nameL;
};
