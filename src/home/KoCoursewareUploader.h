#pragma once

#include "home/KoCourseView.h"
#include "home/KoProgressViewBack.h"
#include "home/LBProgressBar.h"
#include "ui/KoBaseButton.h"

#include <QByteArray>
#include <QFileDialog>
#include <QLabel>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

// Uploads coursewares from the course-list page to the file host and opens
// file downloads in the browser, for the main view that owns it.
//
// Files come from a file panel or from the drop target laid over the page.
// Only the first chosen file is uploaded, and only when its extension is one
// of the supported types. The file is streamed from disk as a multipart form
// with the session token as a form field (the file host takes no "token"
// header). While it is sent, a progress panel over the page shows a striped
// bar and swallows clicks; its close button cancels the upload without a
// notice. A successful upload has the page refresh its courseware list.
//
// Main thread only; progress reports from elsewhere are moved there.
class KoCoursewareUploader : public QObject
{
    Q_OBJECT

public:
    // What the uploader needs from the view that owns it.
    struct Host {
        QWidget *rootView = nullptr;           // the panel and drop target go in here
        std::function<QRectF()> pageArea;      // the course-list page's frame in the root view
        std::function<void(const QString &text)> showToast;
        std::function<void()> refreshCourseware; // has the page run "getCourseware()"
    };

    // How the upload answer of the file host reads.
    struct UploadAnswer {
        enum class Kind { Succeeded, Refused, Unreadable };
        Kind kind = Kind::Unreadable;
        QString message; // the host's message when it refused
    };

    // An upload that moves no bytes for this long fails (total time is not limited).
    static constexpr int kNoProgressTimeoutMs = 20000;
    static constexpr QSizeF kPanelSize{669, 465};
    static constexpr QSizeF kBarSize{400, 20};
    static constexpr QSizeF kLabelSize{80, 30};
    static constexpr QSizeF kCloseButtonSize{20, 20};
    static constexpr double kLabelGapAboveBar = 20;

    static const QString kUploadFailedText;
    static const QString kUnsupportedTypeText;
    static const QString kUploadSucceededText;

    explicit KoCoursewareUploader(Host host, QObject *parent = nullptr);
    ~KoCoursewareUploader() override;

    // The file host, by default the configured one.
    QUrl fileHostUrl() const { return m_fileHostUrl; }
    void setFileHostUrl(const QUrl &url) { m_fileHostUrl = url; }
    void setNoProgressTimeoutMs(int timeoutMs) { m_noProgressTimeoutMs = timeoutMs; }

    // Nothing: asks for files with a file panel. Paths: the files dropped on
    // the drop target.
    void upLoadFile(const std::optional<QStringList> &paths);
    // Shows the upload's progress; at full progress the panel goes away.
    void createProgressView(qint64 completedBytes, qint64 totalBytes);
    // Cancels the running upload (without a notice) and removes the panel.
    void cancleUpload();
    // Opens the file host's download address of the page's file in the browser.
    void downloadFile(const QString &url);

    // Drop mode: while it is on, a drag that enters the page's area lays the
    // drop target over the page (under the progress panel) until the drag
    // leaves or drops; the page stays usable in between.
    void addDropTarget();
    void removeDropTarget();
    bool isDropModeOn() const { return m_dropMode; }
    KoCourseView *viewCourse() const { return m_viewCourse; }

    // The MIME type of the upload for the file's last extension (exact case),
    // or nothing when the type is not supported.
    static QByteArray mimeTypeForPath(const QString &path);
    static UploadAnswer classifyAnswer(const QByteArray &body);
    // The download address on the file host, the page's value carried only
    // inside the query; nothing without a value or a usable host.
    static std::optional<QUrl> downloadAddress(const QUrl &fileHost, const QString &fileUrl, const QString &token);
    // The file's name as it may stand inside the quoted multipart header.
    static QString headerSafeFileName(const QString &path);

    // The running upload, the open file panel and the progress panel's views,
    // each nullptr when there is none.
    QNetworkReply *task() const { return m_task; }
    QFileDialog *filePanel() const { return m_filePanel; }
    KoProgressViewBack *viewProgressBack() const { return m_viewProgressBack; }
    QWidget *viewProgress() const { return m_viewProgress; }
    LBProgressBar *indicator() const { return m_indicator; }
    QLabel *label() const { return m_label; }
    KoBaseButton *buttonCancle() const { return m_buttonCancle; }

private:
    enum class Origin { FilePanel, DropTarget };

    void handleChosenPaths(const QStringList &paths, Origin origin);
    void startUpload(const QString &path, const QByteArray &mimeType, Origin origin);
    void finishUpload(QNetworkReply *reply, Origin origin);
    void abortTask();
    void showProgress(double fraction);
    void buildProgressPanel();
    void forgetProgressPanel();
    void toast(const QString &text) const;
    static QUrl fileHostAddress(const QUrl &fileHost, const QString &path);
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The drop target over the page for a drag entering the root view there.
    bool showDropTargetFor(const QPointF &positionInRoot);

    Host m_host;
    QUrl m_fileHostUrl;
    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_task;
    QPointer<QFileDialog> m_filePanel;
    QPointer<KoCourseView> m_viewCourse;
    QPointer<KoProgressViewBack> m_viewProgressBack;
    QPointer<QWidget> m_viewProgress;
    QPointer<LBProgressBar> m_indicator;
    QPointer<QLabel> m_label;
    QPointer<KoBaseButton> m_buttonCancle;
    bool m_dropMode = false;
    int m_noProgressTimeoutMs = kNoProgressTimeoutMs;
};
