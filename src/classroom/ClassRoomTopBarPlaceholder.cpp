/*
 * Builds the classroom's top bar as an AreaPlaceholder. It holds a subject label, a time label, a
 * network-quality label and a leave button whose click is forwarded as leaveClassRoomRequested.
 * Positions are computed by hand in resizeEvent.
 */
#include "classroom/ClassRoomTopBarPlaceholder.h"

#include <QLabel>
#include <QPushButton>

namespace {

QLabel *plainLabel(const QString &text, int pixelSize, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text keeps the label from rendering any markup in its text.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    return label;
}

} // namespace

ClassRoomTopBarPlaceholder::ClassRoomTopBarPlaceholder(QWidget *parent)
    : AreaPlaceholder(QStringLiteral("顶部栏尚未完成"), QColor(50, 55, 75), parent)
    , m_subjectL(plainLabel(QString(), 16, this))
    , m_avaiableTimeL(plainLabel(QStringLiteral("99:99:99"), 16, this))
    , m_quality(plainLabel(QStringLiteral("网络：未知"), 13, this))
    , m_leave(new QPushButton(QStringLiteral("离开教室"), this))
{
    m_leave->setObjectName(QStringLiteral("leaveClassRoomButton"));
    connect(m_leave, &QPushButton::clicked, this, &ClassRoomTopBarPlaceholder::leaveClassRoomRequested);
}

void ClassRoomTopBarPlaceholder::setQuality(int quality)
{
    // Quality indexes this table; anything outside 0..6 (for example -1 or 7) shows entry 0, but
    // m_qualityValue still keeps the raw value.
    static const char *const kNames[] = {"未知", "极好", "好", "一般", "差", "很差", "断开"};
    m_qualityValue = quality;
    m_quality->setText(QStringLiteral("网络：%1")
                           .arg(QString::fromUtf8(quality >= 0 && quality <= 6 ? kNames[quality] : kNames[0])));
}

void ClassRoomTopBarPlaceholder::resizeEvent(QResizeEvent *)
{
    // Example with width 1000 and height 60: note label at x 240, time at 460, quality at 740,
    // button at 880 with y (60 - 32) / 2 = 14.
    const int w = width();
    const int h = height();
    m_subjectL->setGeometry(20, 0, 300, h);
    noteLabel()->setGeometry(w / 2 - 260, 0, 200, h);
    m_avaiableTimeL->setGeometry(w / 2 - 40, 0, 120, h);
    m_quality->setGeometry(w - 260, 0, 120, h);
    m_leave->setGeometry(w - 120, (h - 32) / 2, 100, 32);
}
