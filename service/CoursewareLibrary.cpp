/*
 * Describes coursewares as JSON and draws their pages. `infoJson` and `pagesJson` describe a
 * Courseware record, with one page entry from 1 to pageCount, each addressing the
 * /courseware/pages route. `renderPage` draws the requested page on demand as a kPageWidth by
 * kPageHeight PNG, showing a frame, the courseware name, a large page number and a footer.
 */
#include "CoursewareLibrary.h"

#include "SeedData.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPainter>

namespace CoursewareLibrary {

QJsonObject infoJson(const Courseware &courseware)
{
    return {{QStringLiteral("coursewareUuid"), courseware.coursewareUuid},
            {QStringLiteral("teacherUuid"), courseware.teacherUuid},
            {QStringLiteral("coursewareUrl"), courseware.fileUrl},
            {QStringLiteral("coursewareName"), courseware.name},
            {QStringLiteral("pageNum"), courseware.pageCount},
            {QStringLiteral("converStatus"), courseware.pageCount > 0 ? 2 : 0}};
}

QJsonArray pagesJson(const Courseware &courseware, const QUrl &base)
{
    QJsonArray pages;
    for (int page = 1; page <= courseware.pageCount; ++page) {
        QUrl imageUrl = base;
        imageUrl.setPath(QStringLiteral("/courseware/pages/%1/%2.png").arg(courseware.coursewareUuid).arg(page));
        pages.append(QJsonObject{
            {QStringLiteral("isSelected"), false},
            {QStringLiteral("coursewareImageUuid"), QStringLiteral("%1-p%2").arg(courseware.coursewareUuid).arg(page)},
            {QStringLiteral("coursewareUuid"), courseware.coursewareUuid},
            {QStringLiteral("imageUrl"), imageUrl.toString()},
            {QStringLiteral("pageNum"), page},
            {QStringLiteral("width"), kPageWidth},
            {QStringLiteral("height"), kPageHeight},
        });
    }
    return pages;
}

QByteArray renderPage(const Courseware &courseware, int pageNumber)
{
    // Pages are numbered from 1. Zero, negatives and numbers past pageCount answer an empty array,
    // which CoursePage turns into 404.
    if (pageNumber < 1 || pageNumber > courseware.pageCount)
        return {};
    QImage image(kPageWidth, kPageHeight, QImage::Format_RGB32);
    image.fill(QColor(250, 250, 246));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(233, 79, 99), 6));
    // A 24-pixel margin on each side gives a 1232 by 672 frame.
    painter.drawRect(QRectF(24, 24, kPageWidth - 48, kPageHeight - 48));

    QFont title;
    title.setPixelSize(56);
    painter.setFont(title);
    painter.setPen(QColor(40, 44, 52));
    painter.drawText(QRectF(0, 120, kPageWidth, 90), Qt::AlignCenter, courseware.name);

    QFont number;
    number.setPixelSize(220);
    number.setBold(true);
    painter.setFont(number);
    painter.setPen(QColor(233, 79, 99));
    painter.drawText(QRectF(0, 230, kPageWidth, 300), Qt::AlignCenter, QString::number(pageNumber));

    QFont footer;
    footer.setPixelSize(32);
    painter.setFont(footer);
    painter.setPen(QColor(120, 126, 136));
    painter.drawText(QRectF(0, kPageHeight - 130, kPageWidth, 60), Qt::AlignCenter,
                     QStringLiteral("第 %1 页 / 共 %2 页").arg(pageNumber).arg(courseware.pageCount));
    // Painting is finished before the image is encoded below.
    painter.end();

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The PNG bytes land in png through the buffer wrapped around it.
    image.save(&buffer, "PNG");
    return png;
}

} // namespace CoursewareLibrary
