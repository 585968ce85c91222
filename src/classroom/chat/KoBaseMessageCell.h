#pragma once

#include "classroom/KoMessageModel.h"
#include "classroom/chat/ChatTextWorker.h"
#include "ui/KoFlippedView.h"

#include <QColor>
#include <QPointer>
#include <QRectF>

#include <memory>

class KoLabel;

// One row of the chat: the sender's avatar, the text in a bubble and, in the
// other kind, the sender's role name. The row gets its text measured and
// drawn (ChatTextWorker) and only places the picture: the part of a tall text
// that scrolls into view is drawn on the worker and shows when it comes back.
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
    // The worker draws further parts of the text; it outlives the row.
    virtual void setMessageModel(const ChatRow &row, ChatTextWorker *worker);
    // Lets go of the text's picture while the row is out of view; the part
    // that shows is drawn again when it comes back into view.
    void releaseTextPicture() { m_textPicture = {}; }

    // The flat fill inside the bubble picture of the own kind or the other
    // (the fill of meMessageBG1 and otherMessageBG1).
    static QColor bubbleFill(bool own);
    // How a line's text is drawn for its bubble on the view.
    static ChatTextWorker::Drawing textDrawing(const KoMessageModel &line, const QWidget *view);

    virtual QString identifier() const = 0;
    // Element frames for the cell's current width.
    virtual QRectF avatarRect() const = 0;
    virtual QRectF textRect() const = 0;
    QRectF bubbleRect() const;
    // A line that was not delivered shows a red "!" beside its bubble, one
    // that may not have arrived an amber "?" in the same place; a line sent
    // shows none.
    void setDelivery(KoMessageModel::Delivery delivery);
    QRectF undeliveredMarkRect() const;
    static inline const QColor kUndeliveredColor{220, 50, 50};
    static inline const QColor kUnconfirmedColor{235, 150, 20};

protected:
    void setUpSubViews() override;
    void paintEvent(QPaintEvent *event) override;

    virtual QString avatarImageName() const = 0;
    virtual QString bubbleImageName() const = 0;
    virtual QColor avatarBorderColor() const = 0;

private:
    void askForTextPicture(double from, double to);

    KoMessageModel m_messageModel;
    std::shared_ptr<const ChatTextLayout> m_textLayout;
    ChatTextPicture m_textPicture;
    ChatTextWorker *m_textWorker = nullptr;
    bool m_textPictureAsked = false;
};
