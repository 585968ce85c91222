#pragma once

#include "courses/KoCoursewareInfo.h"
#include "home/KoBaseWebViewController.h"

#include <QSize>

#include <functional>

// The course-list host's courseware page in picking mode: the student chooses
// one of his or her coursewares (or uploads one first), the block receives
// it, and the controller's window closes.
class KoCoursewaresViewController : public KoBaseWebViewController
{
    Q_OBJECT

public:
    using ClickCoursewareBlock = std::function<void(const KoCoursewareInfoPtr &courseware)>;

    // The page's message that a courseware was chosen.
    static constexpr qint64 kChooseCoursewareRequest = 8;
    static constexpr QSize kViewSize{350, 400};

    explicit KoCoursewaresViewController(QObject *parent = nullptr);

    void setClickCoursewareBlock(ClickCoursewareBlock block) { m_clickCoursewareBlock = std::move(block); }

    // The course-list page's address for the session, in picking mode.
    static QUrl pickerAddress(const QUrl &pageHost, const QString &token, bool isFirst);

protected:
    void viewDidLoad() override;
    void didReceiveScriptResponse(const KoWebResponse &response) override;

private:
    ClickCoursewareBlock m_clickCoursewareBlock;
};
