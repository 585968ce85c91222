/*
 * Tests the courseware file host end to end: a multipart upload shaped as the client sends it, the
 * copy stored under the data folder, download through common/download with the token, the entry in
 * the courseware list, and the refusal of paths that leave the data folder. The upload and
 * download helpers wrap the raw requests. rootDir is the temporary folder that contains the data
 * folder, where a test can plant files outside it.
 */
#include "ServiceFixture.h"
#include "TestSupport.h"

#include <QJsonArray>

#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QUrlQuery>

namespace {

class FileHostTest : public ServiceFixture
{
protected:
    // Uploads as the client does: form field "token", file field "originalFile".
    DevServiceProcess::Reply upload(const QString &token, const QString &fileName, const QByteArray &content)
    {
        // The multipart lives on the stack, so the reply is waited for and deleted before this
        // function returns and the multipart is destroyed.
        QHttpMultiPart multipart(QHttpMultiPart::FormDataType);
        QHttpPart tokenPart;
        tokenPart.setHeader(QNetworkRequest::ContentDispositionHeader, QByteArrayLiteral("form-data; name=\"token\""));
        tokenPart.setBody(token.toUtf8());
        QHttpPart filePart;
        filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"originalFile\"; filename=\"%1\"").arg(fileName));
        filePart.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/pdf"));
        filePart.setBody(content);
        multipart.append(tokenPart);
        multipart.append(filePart);

        QNetworkReply *reply = service().network().post(QNetworkRequest(service().url("courseware/uploadFile")),
                                                        &multipart);
        // Waits up to 10 s; after a timeout, the status and body read below are those of an
        // unfinished reply.
        waitUntil([reply] { return reply->isFinished(); }, 10000);
        DevServiceProcess::Reply answer;
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.body = reply->readAll();
        delete reply;
        return answer;
    }

    DevServiceProcess::Reply download(const QString &fileUrl, const QString &token)
    {
        QUrlQuery query;
        // fileUrl is percent-encoded before it enters the query, so '/' and '&' inside it stay
        // part of the one value.
        query.addQueryItem(QStringLiteral("fileUrl"), QString::fromUtf8(QUrl::toPercentEncoding(fileUrl)));
        query.addQueryItem(QStringLiteral("token"), token);
        return service().get(QStringLiteral("common/download?") + query.query(QUrl::FullyEncoded));
    }
};

TEST_F(FileHostTest, UploadIsStoredAndDownloadsBackByteForByteWithTheToken)
{
    const QString token = service().login();
    QByteArray content;
    // 300000 bytes cycling through every byte value (7 and 256 share no factor, so i*7 mod 256
    // reaches all 256), followed by a line that looks like a multipart boundary, which must not
    // cut the file short.
    for (int i = 0; i < 300000; ++i)
        content.append(char(i * 7 % 256));
    content.append("\r\n--boundary-lookalike\r\n");

    // The file name has non-ASCII characters and a space, yet the fileUrl returned must contain no
    // space.
    const DevServiceProcess::Reply uploaded = upload(token, QStringLiteral("讲义 第1讲.pdf"), content);
    const QJsonObject answer = uploaded.json();
    ASSERT_EQ(answer.value("hasError").toInt(), 0) << uploaded.body.toStdString();
    const QString fileUrl = answer.value("data").toObject().value("fileUrl").toString();
    ASSERT_FALSE(fileUrl.isEmpty());
    EXPECT_FALSE(fileUrl.contains(' '));
    // fileUrl is a path relative to the data folder.
    QFile stored(dataDir() + "/" + fileUrl);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), content);

    const DevServiceProcess::Reply downloaded = download(fileUrl, token);
    EXPECT_EQ(downloaded.status, 200);
    EXPECT_EQ(downloaded.body, content);
    // Download needs the token: an empty or wrong one must not get 200.
    EXPECT_NE(download(fileUrl, QString()).status, 200);
    EXPECT_NE(download(fileUrl, QStringLiteral("wrong")).status, 200);

    // The upload appears in the student's courseware list.
    const QJsonArray list = service()
                                .postJson("client/courseware/getCoursewareListByJson", {}, token)
                                .json()
                                .value("data")
                                .toArray();
    bool listed = false;
    for (const auto &courseware : list)
        listed |= courseware.toObject().value("coursewareUrl").toString() == fileUrl;
    EXPECT_TRUE(listed);
}

TEST_F(FileHostTest, UploadWithoutAValidTokenIsRefused)
{
    const QJsonObject answer = upload(QStringLiteral("wrong"), QStringLiteral("a.pdf"), "x").json();
    EXPECT_EQ(answer.value("hasError").toInt(), 1);
    EXPECT_EQ(answer.value("code").toInt(), 112);
}

TEST_F(FileHostTest, DownloadNeverServesAPathOutsideTheDataFolder)
{
    // secret.txt sits one level above the data folder. The relative escapes, the backslash form,
    // the absolute path and the unescaped query below must each fail without leaking the file's
    // text.
    QFile secret(rootDir() + "/secret.txt");
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("secret");
    secret.close();
    const QString token = service().login();
    for (const char *fileUrl : {"../secret.txt", "uploads/../../secret.txt", "./../secret.txt", "..\\secret.txt"}) {
        const DevServiceProcess::Reply reply = download(QString::fromLatin1(fileUrl), token);
        EXPECT_NE(reply.status, 200) << fileUrl;
        EXPECT_FALSE(reply.body.contains("secret")) << fileUrl;
    }
    const QString absolute = rootDir() + "/secret.txt";
    EXPECT_NE(download(absolute, token).status, 200);
    // The raw, unescaped form a browser may send.
    EXPECT_NE(service().get("common/download?fileUrl=../secret.txt&token=" + token).status, 200);
}

} // namespace
