#pragma once

#include "courses/KoCoursewareInfo.h"

#include <QWidget>

// A courseware of 800 × 600 pages, its uuid made from its name.
inline KoCoursewareInfoPtr makeCourseware(const QString &name, int pages)
{
    KoCoursewareInfoPtr info = KoCoursewareInfo::coursewareInfoWith(QStringLiteral("uuid-") + name, name);
    for (int i = 0; i < pages; ++i) {
        auto page = std::make_shared<KoCoursewarePageInfo>();
        page->width = 800;
        page->height = 600;
        info->coursewarePages.append(page);
    }
    return info;
}

// A view that counts the presses it receives: what lies beneath.
class PressCounter : public QWidget
{
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};
