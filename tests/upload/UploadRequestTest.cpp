/*
 * Drives the uploader against local HTTP servers to check what it sends, how the host's answers
 * turn into toasts and refreshes, and how it behaves when uploads stall, fail or run long. The
 * UploadRequest fixture points the uploader at an ApiTestServer before each test. The stalling,
 * dropping and slow-reading servers are bare QTcpServer listeners on system-chosen ports, and a
 * test swaps one in with setFileHostUrl. Tests wait on the fixture's toast and refresh records, or
 * on the uploader's current task and progress panel.
 */
#include "ApiTestServer.h"
#include "TestSupport.h"
#include "UploaderFixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <sys/socket.h>

namespace {

class UploadRequest : public UploaderFixture
{
protected:
    void SetUp() override
    {
        UploaderFixture::SetUp();
        // Must come after the base SetUp, which creates the uploader that this call points at the
        // test server.
        uploader->setFileHostUrl(server.baseUrl());
    }

    bool waitForUploadEnd()
    {
        // The task is taken before waiting so that a reply the uploader deletes reads as null
        // instead of dangling. An absent task also counts as ended.
        QPointer<QNetworkReply> task = uploader->task();
        return waitUntil([&] { return task.isNull() || task->isFinished(); });
    }

    // Built with the fixture object, so its address is ready by the time SetUp reads it.
    ApiTestServer server;
};

// Accepts connections and never reads from them, so an upload stays running.
class StallingServer
{
public:
    // Port 0 lets the system choose a free port, which baseUrl reads back from the listener.
    StallingServer() { m_server.listen(QHostAddress::LocalHost, 0); }
    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort())); }

private:
    QTcpServer m_server;
};

// Like the stalling server, but drops every connection and goes away when asked.
class DroppingServer
{
public:
    DroppingServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // Keeps each accepted socket so dropAll can abort it. QPointer turns any socket that
            // is already gone into null.
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                m_sockets.append(socket);
        });
    }
    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort())); }
    // True once the first upload's connection has been taken from the listener, so a drop will hit
    // a request that is already in flight.
    bool hasConnection() const { return !m_sockets.isEmpty(); }
    // Stops listening too, so the client's retry fails as well.
    void dropAll()
    {
        // Closing first means no new connection is accepted while the existing ones are being
        // aborted.
        m_server.close();
        for (QTcpSocket *socket : m_sockets)
            socket->abort();
    }

private:
    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_sockets;
};

// Answers every upload with success, but takes its bytes at a steady
// 2 MB/s for a while (with small socket buffers, so the client's bytes move
// only as fast as this reads) and then at full speed: the upload keeps moving
// for that long, and its last bytes are taken at once.
class SlowReadingServer
{
public:
    explicit SlowReadingServer(int slowMs)
        : m_slowMs(slowMs)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        // Taken on by every connection the listener accepts.
        const int receiveBuffer = int(kBufferBytes);
        ::setsockopt(int(m_server.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                take(socket);
        });
    }
    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort())); }

private:
    void take(QTcpSocket *socket)
    {
        // Caps Qt's own buffer for this socket at 256 KB. Unread bytes then back up into the small
        // kernel buffer, and the client's sends slow down to match.
        socket->setReadBufferSize(kBufferBytes);
        // The clock belongs to the server, so each accepted connection restarts it. m_taken is
        // never reset.
        m_clock.start();
        // Parented to the socket, so the timer is deleted along with it.
        auto *pace = new QTimer(socket);
        QObject::connect(pace, &QTimer::timeout, socket, [this, socket, pace] {
            const qint64 elapsed = m_clock.elapsed();
            // For example, at 500 ms the target is 2097152 × 500 / 1000 = 1048576 bytes. Reading
            // that target minus m_taken catches up however far apart the ticks fell.
            if (elapsed < m_slowMs) {
                // By the time gone rather than per tick, so late ticks on a
                // busy machine do not slow the pace down.
                consume(socket->read(kBytesPerSecond * elapsed / 1000 - m_taken), socket);
                return;
            }
            // Once the slow period is over, pacing stops, the buffer cap is lifted, and each later
            // arrival is read as it comes. Bytes that are already buffered are drained at once,
            // since they would otherwise wait for the next readyRead.
            pace->stop();
            socket->setReadBufferSize(0);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { consume(socket->readAll(), socket); });
            consume(socket->readAll(), socket);
        });
        pace->start(10);
    }

    // Counts the body's bytes, and answers once they are all in.
    void consume(const QByteArray &bytes, QTcpSocket *socket)
    {
        m_taken += bytes.size();
        // m_bodyLength stays -1 until the blank line ending the headers arrives. Until then, every
        // byte is appended to m_head.
        if (m_bodyLength < 0) {
            m_head += bytes;
            const qsizetype end = m_head.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            // A lowered copy matches the header name in any case. 15 is the length of
            // "content-length:".
            const qsizetype field = m_head.toLower().indexOf("content-length:");
            // In this void function a failed assertion returns at once, leaving the request
            // unanswered.
            ASSERT_GE(field, 0);
            m_bodyLength = m_head.mid(field + 15, m_head.indexOf("\r\n", field) - field - 15).trimmed().toLongLong();
            // Bytes after the blank line already belong to the body. For example, a 300-byte
            // m_head whose blank line starts at 200 holds 300 - 200 - 4 = 96 body bytes.
            m_bodyRead = m_head.size() - end - 4;
        } else {
            m_bodyRead += bytes.size();
        }
        // The reply is sent only when the count lands exactly on the declared length.
        if (m_bodyRead == m_bodyLength)
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 14\r\n\r\n"
                          "{\"hasError\":0}");
    }

    // Used both for the kernel receive buffer and for the socket's read buffer.
    static constexpr qint64 kBufferBytes = 256 * 1024;
    static constexpr qint64 kBytesPerSecond = 2 << 20;
    const int m_slowMs;
    QTcpServer m_server;
    QElapsedTimer m_clock;
    qint64 m_taken = 0;
    QByteArray m_head;
    qint64 m_bodyLength = -1;
    qint64 m_bodyRead = 0;
};

TEST_F(UploadRequest, SendsOnlyTheFirstFileAsAFormWithTheTokenFieldAndNoTokenHeader)
{
    server.setReply(R"({"hasError":0,"data":{"fileUrl":"uploads/x/lesson.pdf"}})");
    const QString first = makeFile(QStringLiteral("lesson.pdf"));
    // makeFile leaves a 16-byte file. It is replaced with known text so the form part can be
    // matched byte for byte, while b.png and c.doc keep their 16 zero bytes.
    QFile::remove(first);
    QFile file(first);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4 tiny");
    file.close();

    uploader->upLoadFile(QStringList{first, makeFile(QStringLiteral("b.png")), makeFile(QStringLiteral("c.doc"))});
    // tok-1 is the token the fixture stores in UserManager.
    ASSERT_TRUE(waitUntil([&] { return refreshes == 1; }));
    EXPECT_EQ(toasts, QStringList{KoCoursewareUploader::kUploadSucceededText});
    EXPECT_EQ(server.requestCount(), 1);

    const auto &seen = server.lastRequest();
    EXPECT_EQ(seen.url.path(), QStringLiteral("/courseware/uploadFile"));
    EXPECT_FALSE(seen.token.has_value());
    EXPECT_TRUE(seen.contentType.startsWith("multipart/form-data; boundary="));
    EXPECT_TRUE(seen.body.contains("Content-Disposition: form-data; name=\"token\"\r\n\r\ntok-1\r\n"));
    EXPECT_TRUE(seen.body.contains("Content-Disposition: form-data; name=\"originalFile\"; filename=\"lesson.pdf\"\r\n"
                                   "Content-Type: application/pdf\r\n\r\n%PDF-1.4 tiny\r\n"));
    EXPECT_FALSE(seen.body.contains("b.png"));
}

TEST_F(UploadRequest, AnswersOfTheFileHostDecideTheNoticeAndTheRefresh)
{
    using Status = QHttpServerResponder::StatusCode;
    // A string "1" for hasError, a null body, an HTML page, and a 500 status with an otherwise
    // good body are all expected to read as failure. Only the host's own message replaces the
    // generic failure text.
    const struct {
        ApiTestServer::Reply reply;
        QString toast; // empty: none
        int refreshes;
    } cases[] = {
        {{R"({"hasError":0})"}, KoCoursewareUploader::kUploadSucceededText, 1},
        {{R"({"hasError":1,"message":"文件太大"})"}, QStringLiteral("文件太大"), 0},
        {{R"({"hasError":"1"})"}, KoCoursewareUploader::kUploadFailedText, 0},
        {{"null"}, KoCoursewareUploader::kUploadFailedText, 0},
        {{"<html>proxy login</html>", "text/html"}, KoCoursewareUploader::kUploadFailedText, 0},
        {{R"({"hasError":0})", "application/json", Status::InternalServerError},
         KoCoursewareUploader::kUploadFailedText, 0},
    };
    const QString path = makeFile(QStringLiteral("a.png"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply.body.toStdString());
        toasts.clear();
        refreshes = 0;
        server.setReply(c.reply);
        uploader->upLoadFile(QStringList{path});
        // The second wait covers a toast or refresh that lands after the reply has finished.
        ASSERT_TRUE(waitForUploadEnd());
        ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty() || refreshes > 0; }));
        EXPECT_EQ(toasts, QStringList{c.toast});
        EXPECT_EQ(refreshes, c.refreshes);
        // The progress panel must be gone after every outcome.
        EXPECT_EQ(uploader->viewProgressBack(), nullptr);
    }
}

TEST_F(UploadRequest, AFileThatCannotBeReadFailsWithoutSending)
{
    // A folder with a .pdf name passes a check by name, so reading it is what must fail.
    QDir(dir.path()).mkdir(QStringLiteral("folder.pdf"));
    for (const QString &path : {dir.filePath(QStringLiteral("missing.pdf")), dir.filePath(QStringLiteral("folder.pdf"))}) {
        toasts.clear();
        uploader->upLoadFile(QStringList{path});
        EXPECT_EQ(toasts, QStringList{KoCoursewareUploader::kUploadFailedText}) << path.toStdString();
    }
    // An empty list is expected to fail with the same toast.
    uploader->upLoadFile(QStringList{});
    EXPECT_EQ(toasts.last(), KoCoursewareUploader::kUploadFailedText);
    // Gives any stray request time to reach the server before the count is checked.
    QTest::qWait(50);
    EXPECT_EQ(server.requestCount(), 0);
}

// Returns the first visible file dialog among the top-level widgets, or null if there is none.
QFileDialog *openFilePanel()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *panel = qobject_cast<QFileDialog *>(widget); panel && panel->isVisible())
            return panel;
    }
    return nullptr;
}

TEST_F(UploadRequest, FilePanelUploadsTheChosenFileAndRefreshesWithoutANotice)
{
    server.setReply(R"({"hasError":0})");
    const QString path = makeFile(QStringLiteral("plan.pdf"));
    // nullopt makes the uploader open its file panel instead of taking paths.
    uploader->upLoadFile(std::nullopt);
    QFileDialog *panel = openFilePanel();
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->isModal());
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFiles);
    panel->setDirectory(dir.path());
    panel->selectFile(path);
    // Calls the dialog's accept slot by name through the meta-object system.
    QMetaObject::invokeMethod(panel, "accept");

    ASSERT_TRUE(waitUntil([&] { return refreshes == 1; }));
    // Unlike an upload of given paths, a panel choice is expected to end with a refresh and no
    // success toast.
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_TRUE(server.lastRequest().body.contains("filename=\"plan.pdf\""));
}

TEST_F(UploadRequest, RefusingANewChoiceLeavesARunningUploadAlone)
{
    StallingServer stalling;
    uploader->setFileHostUrl(stalling.baseUrl());
    // 32 MiB to a server that never reads, so this upload cannot finish on its own.
    uploader->upLoadFile(QStringList{makeFile(QStringLiteral("big.pdf"), 32 << 20)});
    QPointer<QNetworkReply> running = uploader->task();
    ASSERT_TRUE(running);
    // Seeing the panel confirms the first upload is under way before the new choices arrive.
    ASSERT_TRUE(waitUntil([&] { return uploader->viewProgressBack() != nullptr; }));

    // Both the .txt path and the upper-case .PDF picked in the panel are expected to be refused as
    // unsupported types, one toast each, with the running task untouched.
    uploader->upLoadFile(QStringList{makeFile(QStringLiteral("notes.txt"))});
    uploader->upLoadFile(std::nullopt);
    QFileDialog *panel = openFilePanel();
    ASSERT_TRUE(panel);
    panel->setDirectory(dir.path());
    panel->selectFile(makeFile(QStringLiteral("Lesson.PDF")));
    QMetaObject::invokeMethod(panel, "accept");

    EXPECT_EQ(toasts, QStringList(2, KoCoursewareUploader::kUnsupportedTypeText));
    ASSERT_TRUE(running);
    EXPECT_FALSE(running->isFinished());
    EXPECT_EQ(uploader->task(), running.data());
    EXPECT_NE(uploader->viewProgressBack(), nullptr);

    uploader->cancleUpload();
    // Cancelling may delete the reply or leave it finished with a cancel error, and either is
    // accepted.
    EXPECT_TRUE(running.isNull() || running->error() == QNetworkReply::OperationCanceledError);
    QTest::qWait(20);
    // The cancel itself must add no toast.
    EXPECT_EQ(toasts.size(), 2);
}

TEST_F(UploadRequest, AnOlderUploadFailingLeavesTheNewerOneRunning)
{
    DroppingServer dropping;
    StallingServer stalling;
    // The older upload goes to a server that will drop it and the newer one to a server that
    // stalls, so only the older one can end.
    uploader->setFileHostUrl(dropping.baseUrl());
    uploader->upLoadFile(QStringList{makeFile(QStringLiteral("first.pdf"), 32 << 20)});
    QPointer<QNetworkReply> older = uploader->task();
    ASSERT_TRUE(waitUntil([&] { return dropping.hasConnection(); }));
    uploader->setFileHostUrl(stalling.baseUrl());
    uploader->upLoadFile(QStringList{makeFile(QStringLiteral("second.pdf"), 32 << 20)});
    QPointer<QNetworkReply> newer = uploader->task();
    ASSERT_TRUE(waitUntil([&] { return uploader->viewProgressBack() != nullptr; }));

    // The listener is closed as well, so any retry of the older request also fails and ends it
    // with an error.
    dropping.dropAll();
    ASSERT_TRUE(waitUntil([&] { return older.isNull() || older->isFinished(); }));
    EXPECT_EQ(toasts, QStringList{KoCoursewareUploader::kUploadFailedText});
    // Gives any knock-on effect on the newer upload time to show.
    QTest::qWait(50);
    ASSERT_TRUE(newer);
    EXPECT_FALSE(newer->isFinished());
    EXPECT_NE(uploader->viewProgressBack(), nullptr);
    // Stops the stalled newer upload while its server still exists.
    uploader->cancleUpload();
}

TEST_F(UploadRequest, AnUploadThatStopsMovingFailsAfterTheNoProgressTimeOut)
{
    StallingServer stalling;
    uploader->setFileHostUrl(stalling.baseUrl());
    // Long enough for the first bytes to move on a busy machine, so the
    // panel shows before the upload stalls.
    uploader->setNoProgressTimeoutMs(2000);
    uploader->upLoadFile(QStringList{makeFile(QStringLiteral("big.pdf"), 32 << 20)});
    ASSERT_TRUE(waitUntil([&] { return uploader->viewProgressBack() != nullptr; }));
    // The stalling server takes no further bytes, so only the no-progress limit can end this wait.
    ASSERT_TRUE(waitForUploadEnd());
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts, QStringList{KoCoursewareUploader::kUploadFailedText});
    EXPECT_EQ(uploader->viewProgressBack(), nullptr);
}

TEST_F(UploadRequest, AnUploadThatKeepsMovingOutlastsTheNoProgressTimeOut)
{
    // Well above the longest gap between progress reports on a loaded machine
    // (1.7 s seen), so that only a limit on the whole upload cuts it.
    constexpr int kNoProgressMs = 4000;
    // Slow reading lasts 8000 ms. At 2 MiB/s that moves about 16 MiB of the 32 MiB file, and the
    // rest is then taken at full speed.
    SlowReadingServer slow(2 * kNoProgressMs);
    uploader->setFileHostUrl(slow.baseUrl());
    uploader->setNoProgressTimeoutMs(kNoProgressMs);
    QElapsedTimer clock;
    clock.start();
    uploader->upLoadFile(QStringList{makeFile(QStringLiteral("big.pdf"), 32 << 20)});
    // Success shows as a toast, so the test waits on the toast rather than the task.
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts, QStringList{KoCoursewareUploader::kUploadSucceededText});
    EXPECT_EQ(refreshes, 1);
    // Else the server's pace did not hold the upload for longer than the time-out.
    EXPECT_GE(clock.elapsed(), 2 * kNoProgressMs);
}

} // namespace
