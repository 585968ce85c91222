/*
 * Uploads one chosen file to the file host and drives the progress panel and drop mode around it.
 * Paths from the file panel or the drop target pass handleChosenPaths (first path only, extension
 * to MIME type), then startUpload posts a multipart form; upload progress updates the panel
 * through createProgressView, and finishUpload reads the host's JSON answer to toast, close the
 * panel or refresh the page. m_task holds the newest reply, and abortTask marks it before aborting
 * so finishUpload can tell its own cancels from time-outs. Drop mode puts an event filter on the
 * root view that shows the KoCourseView target only while a drag is over the page area.
 */
#include "home/KoCoursewareUploader.h"

#include "VantikoConfig.h"
#include "foundation/UrlOpener.h"
#include "foundation/JsonValue.h"
#include "foundation/Threads.h"
#include "home/KoCourseView.h"
#include "home/KoProgressViewBack.h"
#include "home/LBProgressBar.h"
#include "session/UserManager.h"
#include "ui/BundleImage.h"
#include "ui/KoBaseButton.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkReply>
#include <QUrlQuery>

const QString KoCoursewareUploader::kUploadFailedText = QStringLiteral("上传文件失败，请重试");
const QString KoCoursewareUploader::kUnsupportedTypeText = QStringLiteral("不支持的文件类型");
const QString KoCoursewareUploader::kUploadSucceededText = QStringLiteral("上传成功！");

namespace {

const QHash<QString, QByteArray> &arrayMimeType()
{
    // Keys are lower case and the lookup is exact, so "Slides.PPTX" finds nothing and counts as
    // unsupported.
    static const QHash<QString, QByteArray> types{
        {QStringLiteral("png"), "image/png"},
        {QStringLiteral("doc"), "application/msword"},
        {QStringLiteral("docx"), "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {QStringLiteral("ppt"), "application/vnd.ms-powerpoint"},
        {QStringLiteral("pptx"), "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        {QStringLiteral("pdf"), "application/pdf"},
        {QStringLiteral("jpg"), "image/jpeg"},
        {QStringLiteral("jpeg"), "image/jpeg"},
    };
    return types;
}

QRectF centredIn(const QRectF &outer, const QSizeF &size)
{
    // The rectangle of the given size whose centre is the outer one's: outer 1000x800 at the
    // origin with size 400x20 gives x 300, y 390.
    return QRectF(outer.center().x() - size.width() / 2, outer.center().y() - size.height() / 2, size.width(),
                  size.height());
}

void applyFrame(QWidget *view, const QRectF &frame)
{
    // toRect rounds the fractional edges that centring can produce, so 165.5 becomes a whole
    // pixel.
    view->setGeometry(frame.toRect());
}

// Marks an upload this uploader cancelled itself.
constexpr char kCancelledProperty[] = "vantikoCancelled";

QString percentEncoded(const QString &text)
{
    // Every byte outside letters, digits and "-._~" is escaped, so "a&b=c" becomes "a%26b%3Dc".
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The text of a progress, as a percentage done.
QString progressDescription(double fraction)
{
    // int() truncates, so 0.999 reads as 99 and only a full upload would read 100.
    return QStringLiteral("已完成 %1%").arg(int(fraction * 100));
}

} // namespace

KoCoursewareUploader::KoCoursewareUploader(Host host, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
    , m_fileHostUrl(QUrl(QString::fromUtf8(VantikoConfig::kFileHostUrl)))
{
    // The target starts hidden as a child of the root view; it is shown only by showDropTargetFor.
    m_viewCourse = new KoCourseView(m_host.rootView);
    m_viewCourse->hide();
    // The block holds a QPointer, so a call after the uploader is destroyed does nothing.
    m_viewCourse->setUpLoadFile([self = QPointer(this)](const QStringList &paths) {
        if (self)
            self->upLoadFile(paths);
    });
}

KoCoursewareUploader::~KoCoursewareUploader()
{
    // The cancel mark is set before the abort, so a finished signal the abort raises ends silently
    // in finishUpload.
    abortTask();
    delete m_viewProgressBack;
    delete m_viewCourse;
    delete m_filePanel;
}

QByteArray KoCoursewareUploader::mimeTypeForPath(const QString &path)
{
    // Only the file name is searched, so a dot in a folder name never counts; "notes.v2.docx"
    // takes "docx", and a name with no dot has no type.
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    return arrayMimeType().value(name.mid(dot + 1));
}

KoCoursewareUploader::UploadAnswer KoCoursewareUploader::classifyAnswer(const QByteArray &body)
{
    const std::optional<QJsonValue> json = JsonValue::parse(body);
    // Anything but an object (null, a bare value, a proxy's HTML page) is no
    // answer of the file host.
    if (!json || !json->isObject())
        return {UploadAnswer::Kind::Unreadable, {}};
    const QJsonObject answer = json->toObject();
    // Any hasError that reads as nonzero is a refusal carrying the host's message; an object whose
    // hasError reads as 0 counts as success.
    if (JsonValue::toInt(answer.value(QStringLiteral("hasError"))) != 0)
        return {UploadAnswer::Kind::Refused, JsonValue::toText(answer.value(QStringLiteral("message")))};
    return {UploadAnswer::Kind::Succeeded, {}};
}

QUrl KoCoursewareUploader::fileHostAddress(const QUrl &fileHost, const QString &path)
{
    QUrl base = fileHost;
    if (!base.path().endsWith(u'/'))
        base.setPath(base.path() + u'/');
    return base.resolved(QUrl(path));
}

std::optional<QUrl> KoCoursewareUploader::downloadAddress(const QUrl &fileHost, const QString &fileUrl,
                                                          const QString &token)
{
    const QString scheme = fileHost.scheme().toLower();
    // Without a file value, a host name, or an http or https scheme there is no address, so
    // nothing is opened.
    if (fileUrl.isEmpty() || fileHost.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    QUrl address = fileHostAddress(fileHost, QStringLiteral("common/download"));
    // Each value is percent-encoded whole, so no "&", "=" or "#" in it can
    // add query items or cut the query short.
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("fileUrl"), percentEncoded(fileUrl));
    query.addQueryItem(QStringLiteral("token"), percentEncoded(token));
    address.setQuery(query);
    return address;
}

QString KoCoursewareUploader::headerSafeFileName(const QString &path)
{
    QString name = QFileInfo(path).fileName();
    // Quotes, backslashes and line breaks are removed so the name cannot close the quoted filename
    // or begin a new header line: a"b.pdf becomes ab.pdf.
    name.remove(u'"');
    name.remove(u'\\');
    name.remove(u'\r');
    name.remove(u'\n');
    return name;
}

void KoCoursewareUploader::upLoadFile(const std::optional<QStringList> &paths)
{
    if (paths) {
        handleChosenPaths(*paths, Origin::DropTarget);
        return;
    }
    // The panel is non-modal and deletes itself on close, which also clears m_filePanel.
    auto *panel = new QFileDialog(m_host.rootView ? m_host.rootView->window() : nullptr);
    panel->setFileMode(QFileDialog::ExistingFiles);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowModality(Qt::NonModal);
    connect(panel, &QFileDialog::finished, this, [this, panel](int result) {
        // A cancelled panel ends silently; an accepted one with no files reaches the failure toast
        // in handleChosenPaths.
        if (result == QDialog::Accepted)
            handleChosenPaths(panel->selectedFiles(), Origin::FilePanel);
    });
    m_filePanel = panel;
    panel->show();
}

void KoCoursewareUploader::handleChosenPaths(const QStringList &paths, Origin origin)
{
    // A refused choice leaves an upload that is already running alone.
    if (paths.isEmpty()) {
        toast(kUploadFailedText);
        return;
    }
    // Only the first file is uploaded; any further ones are ignored.
    const QString &path = paths.first();
    const QByteArray mimeType = mimeTypeForPath(path);
    if (mimeType.isEmpty()) {
        toast(kUnsupportedTypeText);
        return;
    }
    startUpload(path, mimeType, origin);
}

void KoCoursewareUploader::startUpload(const QString &path, const QByteArray &mimeType, Origin origin)
{
    auto *file = new QFile(path);
    // isFile turns away a dropped folder; the file is opened before any form exists, so a failure
    // sends no request.
    if (!QFileInfo(path).isFile() || !file->open(QIODevice::ReadOnly)) {
        delete file;
        toast(kUploadFailedText);
        return;
    }

    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart tokenPart;
    tokenPart.setRawHeader("Content-Disposition", "form-data; name=\"token\"");
    tokenPart.setBody(UserManager::sharedManager().token().toUtf8());
    form->append(tokenPart);

    QHttpPart filePart;
    filePart.setRawHeader("Content-Disposition",
                          "form-data; name=\"originalFile\"; filename=\"" + headerSafeFileName(path).toUtf8() + '"');
    filePart.setRawHeader("Content-Type", mimeType);
    // Sent straight from the disk, never held in memory whole.
    filePart.setBodyDevice(file);
    // Ownership runs file to form to reply, so deleting the reply in finishUpload frees the form
    // and closes the file.
    file->setParent(form);
    form->append(filePart);

    QNetworkRequest request(fileHostAddress(m_fileHostUrl, QStringLiteral("courseware/uploadFile")));
    // Counts from the last byte moved, so a large file on a slow line still goes.
    request.setTransferTimeout(m_noProgressTimeoutMs);
    QNetworkReply *reply = m_network.post(request, form);
    form->setParent(reply);
    // The newest upload replaces m_task; an older one keeps running, and finishUpload's in-flight
    // check keeps it from closing the newer one's panel.
    m_task = reply;

    connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
        // A report without a size says nothing (one comes after some uploads end).
        if (total > 0)
            createProgressView(sent, total);
    });
    // The origin rides along so finishUpload knows whether a success is announced.
    connect(reply, &QNetworkReply::finished, this, [this, reply, origin] { finishUpload(reply, origin); });
}

void KoCoursewareUploader::finishUpload(QNetworkReply *reply, Origin origin)
{
    // deleteLater, not delete, so the reply can still be read for the rest of this call.
    reply->deleteLater();
    // Cancelled here: silent. The transfer time-out reports a cancel as well,
    // and that is a failure.
    if (reply->property(kCancelledProperty).toBool())
        return;
    // A failure ends the panel only when it is the upload in flight: an older
    // one failing leaves a newer one running.
    const bool inFlight = reply == m_task;
    // A transfer time-out also lands here as an error and is reported as a failure.
    if (reply->error() != QNetworkReply::NoError) {
        toast(kUploadFailedText);
        if (inFlight)
            cancleUpload();
        return;
    }
    const UploadAnswer answer = classifyAnswer(reply->readAll());
    switch (answer.kind) {
    case UploadAnswer::Kind::Unreadable:
        toast(kUploadFailedText);
        if (inFlight)
            cancleUpload();
        break;
    case UploadAnswer::Kind::Refused:
        // The host's own message is shown when it gave one, the generic failure text otherwise.
        toast(answer.message.isEmpty() ? kUploadFailedText : answer.message);
        break;
    case UploadAnswer::Kind::Succeeded:
        // Only drop uploads announce success; a file-panel upload just refreshes the list.
        if (origin == Origin::DropTarget)
            toast(kUploadSucceededText);
        if (m_host.refreshCourseware)
            m_host.refreshCourseware();
        break;
    }
}

void KoCoursewareUploader::createProgressView(qint64 completedBytes, qint64 totalBytes)
{
    // 512 of 2048 bytes gives 0.25; the guard keeps a zero total from dividing.
    const double fraction = totalBytes > 0 ? double(completedBytes) / double(totalBytes) : 0;
    Threads::runOnMain(this, [this, fraction] { showProgress(fraction); });
}

void KoCoursewareUploader::showProgress(double fraction)
{
    // Full progress means every byte is sent, so the panel goes even though the host's answer is
    // still to come.
    if (fraction >= 1) {
        if (m_indicator)
            m_indicator->stopAnimation();
        forgetProgressPanel();
        return;
    }
    // Builds only on the first report; later reports just update the bar and label.
    buildProgressPanel();
    m_indicator->setDoubleValue(fraction);
    m_label->setText(progressDescription(fraction));
}

void KoCoursewareUploader::buildProgressPanel()
{
    if (m_viewProgressBack || !m_host.rootView)
        return;
    QWidget *root = m_host.rootView;
    const QRectF rootBounds(QPointF(0, 0), QSizeF(root->size()));
    // The back view covers the page area, or the whole root view without one, and takes the clicks
    // there.
    const QRectF backFrame = m_host.pageArea ? m_host.pageArea() : rootBounds;
    // Panel, bar and label are centred on the root view, whatever the page's area.
    const QRectF panelInRoot = centredIn(rootBounds, kPanelSize);
    const QRectF barInRoot = centredIn(rootBounds, kBarSize);
    // In a 1000x800 root the panel starts at (165.5, 167.5), the bar at (300, 390), and the label
    // sits 20 above the bar at (460, 340).
    const QRectF labelInRoot(rootBounds.center().x() - kLabelSize.width() / 2,
                             barInRoot.top() - kLabelGapAboveBar - kLabelSize.height(), kLabelSize.width(),
                             kLabelSize.height());
    const QPointF panelOrigin = panelInRoot.topLeft();

    m_viewProgressBack = new KoProgressViewBack(root);
    applyFrame(m_viewProgressBack, backFrame);

    m_viewProgress = new QWidget(m_viewProgressBack);
    m_viewProgress->setObjectName(QStringLiteral("viewProgress"));
    m_viewProgress->setAttribute(Qt::WA_StyledBackground);
    m_viewProgress->setStyleSheet(QStringLiteral("#viewProgress { background-color: rgba(0, 0, 0, 51); }"));
    // The panel is a child of the back view, so it is moved by the back view's origin to stay
    // centred on the root view.
    applyFrame(m_viewProgress, panelInRoot.translated(-backFrame.topLeft()));

    m_indicator = new LBProgressBar(m_viewProgress);
    m_indicator->setMinValue(0);
    m_indicator->setMaxValue(1);
    // Bar and label are placed in panel coordinates: the bar's (300, 390) becomes (134.5, 222.5).
    applyFrame(m_indicator, barInRoot.translated(-panelOrigin));
    m_indicator->startAnimation();

    m_label = new QLabel(m_viewProgress);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setTextInteractionFlags(Qt::NoTextInteraction);
    m_label->setStyleSheet(QStringLiteral("color: black; background: transparent; border: none;"));
    QFont font = m_label->font();
    font.setPixelSize(13);
    m_label->setFont(font);
    applyFrame(m_label, labelInRoot.translated(-panelOrigin));

    m_buttonCancle = new KoBaseButton(m_viewProgress);
    m_buttonCancle->setImage(BundleImage::imageNamed(QStringLiteral("close")));
    // The close button sits in the panel's top-right corner, at x 649.
    applyFrame(m_buttonCancle, QRectF(QPointF(kPanelSize.width() - kCloseButtonSize.width(), 0), kCloseButtonSize));
    connect(m_buttonCancle, &QAbstractButton::clicked, this, &KoCoursewareUploader::cancleUpload);

    m_viewProgressBack->show();
    // Raised so the panel sits above the page and any drop target already shown.
    m_viewProgressBack->raise();
}

void KoCoursewareUploader::abortTask()
{
    if (!m_task)
        return;
    // Marked before the abort because finishUpload must see the mark whenever the finished signal
    // arrives; m_task is not cleared here.
    m_task->setProperty(kCancelledProperty, true);
    m_task->abort();
}

void KoCoursewareUploader::cancleUpload()
{
    abortTask();
    // Also called for failures of the upload in flight, so a failure removes the panel the same
    // way.
    if (m_indicator)
        m_indicator->stopAnimation();
    forgetProgressPanel();
}

void KoCoursewareUploader::forgetProgressPanel()
{
    if (m_viewProgressBack) {
        m_viewProgressBack->hide();
        // The close button's own click may be what removes the panel.
        m_viewProgressBack->deleteLater();
    }
    // The pointers are cleared at once rather than left to deleteLater, so a new upload can build
    // a fresh panel straight away.
    m_viewProgressBack = nullptr;
    m_viewProgress = nullptr;
    m_indicator = nullptr;
    m_label = nullptr;
    m_buttonCancle = nullptr;
}

void KoCoursewareUploader::downloadFile(const QString &url)
{
    const std::optional<QUrl> address = downloadAddress(m_fileHostUrl, url, UserManager::sharedManager().token());
    // An address that cannot be built opens nothing and shows no notice.
    if (address)
        UrlOpener::open(*address);
}

// The target is not laid down here: a view over the page would take every
// click meant for the page. The root view takes the drags that reach it over
// the page (the page itself accepts none) and lays the target down for them.
void KoCoursewareUploader::addDropTarget()
{
    // Turning drop mode on twice changes nothing.
    if (m_dropMode || !m_viewCourse || !m_host.rootView)
        return;
    m_dropMode = true;
    // The root view must accept drops for drag events to reach this filter.
    m_host.rootView->setAcceptDrops(true);
    m_host.rootView->installEventFilter(this);
}

void KoCoursewareUploader::removeDropTarget()
{
    // The target is hidden even when drop mode was already off.
    if (m_viewCourse)
        m_viewCourse->hide();
    if (!m_dropMode)
        return;
    m_dropMode = false;
    if (m_host.rootView) {
        m_host.rootView->removeEventFilter(this);
        m_host.rootView->setAcceptDrops(false);
    }
}

bool KoCoursewareUploader::eventFilter(QObject *watched, QEvent *event)
{
    // Only the root view's events, and only in drop mode, are handled; everything else passes
    // through.
    if (watched != m_host.rootView || !m_dropMode)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // A drag enter event is also a drag move event, so the one cast serves both.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (showDropTargetFor(drag->position())) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        // Handled here either way, so the root view's own drag handling never sees these events.
        return true;
    }
    case QEvent::Drop: {
        // A drop before the drag moved on to the target.
        auto *drop = static_cast<QDropEvent *>(event);
        // A drop while the target is hidden is swallowed without an upload.
        if (m_viewCourse && m_viewCourse->isVisible()) {
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            m_viewCourse->hide();
            m_viewCourse->performDragOperation(drop->mimeData());
        }
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

bool KoCoursewareUploader::showDropTargetFor(const QPointF &positionInRoot)
{
    // The root view is known to exist here, since drop mode turns on only with one.
    const QRectF page = m_host.pageArea ? m_host.pageArea() : QRectF(m_host.rootView->rect());
    if (!page.contains(positionInRoot))
        return false;
    // A drag over the progress panel is refused, so no drop lands on the panel.
    if (m_viewProgressBack && QRectF(m_viewProgressBack->geometry()).contains(positionInRoot))
        return false;
    applyFrame(m_viewCourse, page);
    m_viewCourse->show();
    m_viewCourse->raise();
    // The progress panel, and its close button, stay on top.
    if (m_viewProgressBack)
        m_viewProgressBack->raise();
    return true;
}

void KoCoursewareUploader::toast(const QString &text) const
{
    // Without a toast callback, notices are dropped silently.
    if (m_host.showToast)
        m_host.showToast(text);
}
