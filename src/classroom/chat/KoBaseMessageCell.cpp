/*
 * Paints one chat row: a nine-piece bubble around the text frame, a round clipped avatar with a
 * border, a mark left of the bubble for an undelivered line, and the text from a picture the
 * worker drew. setMessageModel stores the row's model, layout, first picture and worker.
 * paintEvent works out which span of the text the dirty rectangle needs. When the held picture
 * does not cover that span, it asks the worker for one through askForTextPicture and meanwhile
 * draws what it has. Subclasses give the frames, image names and border colour.
 */
#include "classroom/chat/KoBaseMessageCell.h"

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

#include <algorithm>

namespace {

// The bubble's corners keep their size however large the bubble grows: the
// picture is drawn in nine pieces, only the edges and the middle stretched.
void drawBubble(QPainter *painter, const QString &imageName, const QRectF &frame)
{
    // Each bubble image is loaded once per name and kept for the life of the process; a name that
    // yields a null pixmap is cached too, and its bubble is then skipped on every paint.
    static QHash<QString, QPixmap> pictures;
    auto found = pictures.find(imageName);
    if (found == pictures.end())
        found = pictures.insert(imageName, BundleImage::imageNamed(imageName).pixmap(QSize(40, 30)));
    const QPixmap &picture = found.value();
    if (picture.isNull())
        return;
    constexpr int kCorner = 8;
    // The 8-pixel margins keep the corners at their source size while the edges and the centre
    // stretch to the frame.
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
}

void KoBaseMessageCell::setMessageModel(const ChatRow &row, ChatTextWorker *worker)
{
    m_messageModel = row.model;
    m_textLayout = row.layout;
    m_textPicture = row.picture;
    m_textWorker = worker;
    setUndelivered(row.model.isUndelivered());
    update();
}

void KoBaseMessageCell::askForTextPicture(double from, double to)
{
    // Only one request per cell is in flight at a time; while it is, later paints reuse the
    // picture held. Before setMessageModel there is no worker or layout, so nothing is asked.
    if (m_textPictureAsked || !m_textWorker || !m_textLayout)
        return;
    m_textPictureAsked = true;
    // The cell is the context, so the reply is dropped if the cell is deleted first. On arrival
    // the repaint asks again if the new picture still misses the span needed then.
    m_textWorker->draw(m_textLayout, from, to, devicePixelRatioF(), this, [this](const ChatTextPicture &picture) {
        m_textPictureAsked = false;
        m_textPicture = picture;
        update();
    });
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
    // The mark is 4 units left of the bubble and centred on it vertically: a bubble at left 60
    // with centre 40 gives a mark spanning 40..56 across and 32..48 down.
    return QRectF(bubble.left() - kGap - kSize, bubble.center().y() - kSize / 2, kSize, kSize);
}

QRectF KoBaseMessageCell::bubbleRect() const
{
    // The bubble is the text frame grown by kBubbleMargin on every side.
    return textRect().adjusted(-kBubbleMargin, -kBubbleMargin, kBubbleMargin, kBubbleMargin);
}

void KoBaseMessageCell::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawBubble(&painter, bubbleImageName(), bubbleRect());

    const QRectF avatar = avatarRect();
    QPainterPath circle;
    // A corner radius of half the side makes the square avatar a circle; the same path clips the
    // image, and the border is drawn after restore lifts the clip, so the border is not cut.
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

    // The text's span that the paint needs, in the text's coordinates.
    const QRectF text = textRect();
    // The dirty rectangle is moved into the text's coordinates and cut to the text: text top 20
    // and height 300 with dirty rows 0..100 give from 0 and to 80.
    const double from = std::max(0.0, event->rect().top() - text.top());
    const double to = std::min(text.height(), event->rect().top() + event->rect().height() - text.top());
    // A paint that misses the text neither draws it nor asks the worker.
    if (to <= from)
        return;
    if (!m_textPicture.covers(from, to))
        askForTextPicture(from, to);
    // The picture is placed at its own top within the text, so a part drawn from the middle of a
    // tall text lands where that part belongs.
    if (!m_textPicture.image.isNull())
        painter.drawImage(QPointF(text.left(), text.top() + m_textPicture.top), m_textPicture.image);
}
