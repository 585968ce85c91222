#pragma once

#include "classroom/KoMessageModel.h"
#include "ui/KoFlippedView.h"

#include <QColor>
#include <QPointer>
#include <QRectF>

#include <memory>

class ChatTextLayout;
class KoLabel;

// One row of the chat: the sender's avatar, the text in a bubble and, in the
// other kind, the sender's role name. The text is laid out once, when the
// model is set, and the model learns its size from that layout; the model
// keeps the text as shown (a very long one bounded).
class KoBaseMessageCell : public KoFlippedView
{
    Q_OBJECT

public:
    static constexpr double kAvatarSize = 30;
    static constexpr double kAvatarTop = 15;
    static constexpr double kAvatarInset = 5;
    static constexpr double kTextGap = 15;
    static constexpr double kBubbleMargin = 10;

    explicit KoBaseMessageCell(QWidget *parent = nullptr);
    ~KoBaseMessageCell() override;

    const KoMessageModel &messageModel() const { return m_messageModel; }
    virtual void setMessageModel(const KoMessageModel &model);

    virtual QString identifier() const = 0;
    // Element frames for the cell's current width.
    virtual QRectF avatarRect() const = 0;
    virtual QRectF textRect() const = 0;
    QRectF bubbleRect() const;
    // A line that was not delivered shows a red mark beside its bubble.
    void setUndelivered(bool undelivered);
    QRectF undeliveredMarkRect() const;
    static inline const QColor kUndeliveredColor{220, 50, 50};

protected:
    void setUpSubViews() override;
    void paintEvent(QPaintEvent *event) override;

    virtual QString avatarImageName() const = 0;
    virtual QString bubbleImageName() const = 0;
    virtual QColor avatarBorderColor() const = 0;

private:
    KoMessageModel m_messageModel;
    std::unique_ptr<ChatTextLayout> m_textLayout;
};
