/*
 * Tests the home screen's file helpers: the extension-to-MIME table that both KoFileManager and
 * KoCoursewareUploader read, the file panel that does not block, the multipart upload to
 * ApiTestServer, and how KoWebResponse parses a message body. The upload fixture saves a user with
 * a token and sets a success reply before each test, so a test that wants a refusal replaces the
 * reply. Each upload reports through its success or its failure block, and the helper waits for
 * the first of these.
 */
#include "ApiTestServer.h"
#include "TestSupport.h"

#include "foundation/MemorySecretStore.h"
#include "home/KoCoursewareUploader.h"
#include "home/KoFileManager.h"
#include "home/KoWebResponse.h"
#include "network/NetworkClient.h"
#include "session/UserManager.h"

#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct TypeCase
{
    const char *path;
    QByteArray mimeType;
};

// Lookup is case-sensitive and reads only the text after the last dot of the file name: A.PNG,
// x.tar.gz, a dot in a directory name and a trailing dot all give an empty type.
TEST(KoFileManagerTypes, LookUpTheLastExtensionExactlyAsWrittenForBothCallers)
{
    const TypeCase cases[] = {
        {"a.jpg", "image/jpeg"},
        {"a.jpeg", "image/jpeg"},
        {"/home/s/课件.pdf", "application/pdf"},
        {"b.pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        {"A.PNG", ""},
        {"noext", ""},
        {"x.tar.gz", ""},
        {"/dir.png/file", ""},
        {"trailing.", ""},
    };
    for (const TypeCase &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(KoFileManager::mineTypeWithFilePath(QString::fromUtf8(c.path)), c.mimeType);
        EXPECT_EQ(KoCoursewareUploader::mimeTypeForPath(QString::fromUtf8(c.path)), c.mimeType);
    }
    // The table holds eight extensions.
    EXPECT_EQ(KoFileManager::mineTypesDictionary().size(), 8);
}

TEST(KoFileManagerTypes, ThePanelTakesSeveralExistingFilesOfTheTableOnlyWithoutBlocking)
{
    QWidget parent;
    QUrl chosen;
    QPointer<QFileDialog> panel =
        KoFileManager::openPanelSelectFile(&parent, nullptr, [&](const QUrl &file) { chosen = file; });
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(panel->nameFilters(), QStringList{KoFileManager::nameFilter()});
    // Every extension in the table must appear in the filter as *.ext followed by a space or the
    // closing parenthesis, so the panel offers every entry.
    for (const QString &extension : KoFileManager::mineTypesDictionary().keys())
        EXPECT_TRUE(KoFileManager::nameFilter().contains(QStringLiteral("*.") + extension + u' ')
                    || KoFileManager::nameFilter().contains(QStringLiteral("*.") + extension + u')'));

    // Several chosen: the block gets the first.
    emit panel->filesSelected({QStringLiteral("/tmp/one.pdf"), QStringLiteral("/tmp/two.pdf")});
    EXPECT_EQ(chosen, QUrl::fromLocalFile(QStringLiteral("/tmp/one.pdf")));
    // Rejecting the panel deletes it, which shows when the QPointer turns null.
    panel->reject();
    EXPECT_TRUE(waitUntil([&] { return panel.isNull(); }));
}

// The upload through the API client against a real local server.
class KoFileManagerUpload : public testing::Test
{
protected:
    void SetUp() override
    {
        NetworkClient::resetForTesting();
        UserManager::resetForTesting(std::make_unique<MemorySecretStore>());
        // The saved token is what the upload must send; the default reply is a success that
        // carries a coursewareUuid.
        NetworkClient::shareClient().setBaseUrl(server.baseUrl());
        UserModel model;
        model.token = "tok-up";
        model.phone = "13800000000";
        UserManager::sharedManager().saveUserInfo(model);
        server.setReply(R"({"hasError":0,"data":{"coursewareUuid":"cw-1"}})");
    }

    QString makeFile(const QString &name, const QByteArray &content)
    {
        // Writes the content to a file in the temporary directory and returns its path; a failed
        // open marks the test as failed but still returns the path.
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    struct Outcome
    {
        int successes = 0;
        int failures = 0;
        QString message;
        int kind = 99;
        QJsonValue data;
    };

    // Starts the upload and waits for its one callback.
    Outcome upload(const QString &path)
    {
        Outcome outcome;
        KoFileManager::upLoadFileWithFilePath(
            path, nullptr, {},
            [&](const QJsonValue &data, const QString &) {
                ++outcome.successes;
                outcome.data = data;
            },
            [&](const QString &message, int kind) {
                ++outcome.failures;
                outcome.message = message;
                outcome.kind = kind;
            });
        // Waits for the first callback of either kind; the tests then check that only one came.
        EXPECT_TRUE(waitUntil([&] { return outcome.successes + outcome.failures > 0; }));
        return outcome;
    }

    ApiTestServer server;
    QTemporaryDir dir;
};

TEST_F(KoFileManagerUpload, RefusedFilesFailWithKindThreeAndSendNothing)
{
    struct Case
    {
        QString path;
        QString message;
    };
    // Two files whose extensions are not in the case-sensitive table, then a missing path, then a
    // directory that has an allowed extension but is not a readable file.
    const Case cases[] = {
        {makeFile(QStringLiteral("notes.tar.gz"), "x"), QStringLiteral("不支持的文件类型")},
        {makeFile(QStringLiteral("Lesson.PDF"), "x"), QStringLiteral("不支持的文件类型")},
        {dir.filePath(QStringLiteral("missing.png")), QStringLiteral("上传文件失败，请重试")},
        {dir.path() + QStringLiteral("/folder.png"), QStringLiteral("上传文件失败，请重试")},
    };
    // The directory is made after the case list, which only builds its path, and before any upload
    // looks at it.
    QDir(dir.path()).mkdir(QStringLiteral("folder.png"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const Outcome outcome = upload(c.path);
        EXPECT_EQ(outcome.failures, 1);
        EXPECT_EQ(outcome.successes, 0);
        EXPECT_EQ(outcome.message, c.message);
        // All four fail with the same kind; only the message tells an unknown type apart from an
        // unreadable file.
        EXPECT_EQ(outcome.kind, FailureKind::UnusableFile);
    }
    // Lets any queued request go out before checking that the server received none.
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(KoFileManagerUpload, APngGoesAsOnePostWithTheTokenHeaderAndTheSinglePart)
{
    // The eight-byte PNG signature followed by 300000 filler bytes, so the body is large.
    const QByteArray picture = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(300000, 'p');
    int progressReports = 0;
    qint64 lastDone = 0, lastTotal = 0;
    Outcome outcome;
    KoFileManager::upLoadFileWithFilePath(
        makeFile(QStringLiteral("板书 \"1\".png"), picture), nullptr,
        [&](qint64 done, qint64 total) {
            ++progressReports;
            lastDone = done;
            lastTotal = total;
        },
        [&](const QJsonValue &data, const QString &) {
            ++outcome.successes;
            outcome.data = data;
        },
        [&](const QString &, int) { ++outcome.failures; });
    ASSERT_TRUE(waitUntil([&] { return outcome.successes + outcome.failures > 0; }));

    EXPECT_EQ(outcome.successes, 1);
    EXPECT_EQ(outcome.data.toObject().value("coursewareUuid").toString(), QStringLiteral("cw-1"));
    EXPECT_GT(progressReports, 0);
    // In the last progress report done equals total, so progress ends complete.
    EXPECT_EQ(lastDone, lastTotal);
    EXPECT_EQ(server.requestCount(), 1);
    const ApiTestServer::SeenRequest &seen = server.lastRequest();
    EXPECT_EQ(seen.url.path(), QStringLiteral("/courseware/uploadFile"));
    EXPECT_EQ(seen.token, QByteArray("tok-up"));
    EXPECT_TRUE(seen.contentType.startsWith("multipart/form-data"));
    // One part only: the file under "originalFile", its name safe inside the
    // quotes, its type and its bytes.
    EXPECT_EQ(seen.body.count("Content-Disposition"), 1);
    // The double quotes in the file name are dropped from the filename parameter.
    EXPECT_NE(seen.body.indexOf(QStringLiteral("name=\"originalFile\"; filename=\"板书 1.png\"").toUtf8()), -1);
    EXPECT_NE(seen.body.indexOf("Content-Type: image/png"), -1);
    EXPECT_NE(seen.body.indexOf(picture), -1);
}

TEST_F(KoFileManagerUpload, TheServicesRefusalReachesTheFailureCallback)
{
    // hasError 1 with a message passes that message to the failure block with kind Refused.
    server.setReply(R"({"hasError":1,"message":"文件太大"})");
    const Outcome outcome = upload(makeFile(QStringLiteral("a.pdf"), "%PDF-1.4"));
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.message, QStringLiteral("文件太大"));
    EXPECT_EQ(outcome.kind, FailureKind::Refused);
}

} // namespace

namespace {

struct BodyCase
{
    const char *body;
    bool isRequest;
    qint64 requesttype;
};

TEST(KoWebResponseBody, OnlyAJsonObjectIsARequestWithItsTypeReadLeniently)
{
    // Any JSON object is accepted, even an empty one, which gets requesttype 0; arrays, scalars,
    // null, empty text and text that is not JSON give no response. requesttype may be a number or
    // a string whose leading digits are read, so 12abc gives 12.
    const BodyCase cases[] = {
        {R"({"requesttype":"8","data":{"a":1}})", true, 8},
        {R"({"requesttype":8,"data":{"a":1}})", true, 8},
        {R"({"requesttype":"12abc"})", true, 12},
        {"{}", true, 0},
        {"[]", false, 0},
        {"x", false, 0},
        {"", false, 0},
        {"null", false, 0},
        {"8", false, 0},
    };
    for (const BodyCase &c : cases) {
        SCOPED_TRACE(c.body);
        const std::optional<KoWebResponse> response = KoWebResponse::fromBody(QString::fromUtf8(c.body));
        ASSERT_EQ(response.has_value(), c.isRequest);
        if (response)
            EXPECT_EQ(response->requesttype, c.requesttype);
    }
    // A messageid given as a string is read as the number 3, and data keeps its JSON type.
    const auto full = KoWebResponse::fromBody(R"({"requesttype":8,"messageid":"3","callbackfn":"cb","data":[1]})");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->messageid, 3);
    EXPECT_EQ(full->callbackfn, QStringLiteral("cb"));
    EXPECT_TRUE(full->data.isArray());
}

} // namespace
