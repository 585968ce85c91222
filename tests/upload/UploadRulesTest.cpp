/*
 * Checks the uploader's static helpers with no network: picking a MIME type from a path,
 * classifying a host's answer body, building a download address, and cleaning a file name for the
 * form header. Each test runs a table of inputs against expected outputs and tags any failure with
 * its input.
 */
#include "home/KoCoursewareUploader.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

using Kind = KoCoursewareUploader::UploadAnswer::Kind;

TEST(UploadRules, MimeTypeComesFromTheLastExtensionInExactCase)
{
    // Only the last suffix counts, and its case must match exactly. So Lesson.PDF,
    // archive.pdf.zip, a trailing dot, and a suffix that belongs to a folder name all give an
    // empty type.
    const struct {
        const char *path;
        const char *mimeType;
    } cases[] = {
        {"/home/s/lesson.pdf", "application/pdf"},
        {"/home/s/a.tar.pdf", "application/pdf"},
        {"photo.jpeg", "image/jpeg"},
        {"slides.pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        {"Lesson.PDF", ""},
        {"/home/s/README", ""},
        {"/home/s/dir.pdf/notes", ""},
        {"archive.pdf.zip", ""},
        {"trailing.", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KoCoursewareUploader::mimeTypeForPath(QString::fromUtf8(c.path)), QByteArray(c.mimeType))
            << c.path;
}

TEST(UploadRules, OnlyAnObjectWithoutErrorIsASuccess)
{
    // Only a JSON object can be Succeeded or Refused, and an object with no hasError key counts as
    // success. A string "1" is still a refusal, while null, empty text, an array or an HTML page
    // are Unreadable.
    const struct {
        const char *body;
        Kind kind;
        const char *message;
    } cases[] = {
        {"{}", Kind::Succeeded, ""},
        {R"({"hasError":0,"data":{"fileUrl":"u"}})", Kind::Succeeded, ""},
        {R"({"hasError":1,"message":"x"})", Kind::Refused, "x"},
        {R"({"hasError":"1"})", Kind::Refused, ""},
        {"null", Kind::Unreadable, ""},
        {"", Kind::Unreadable, ""},
        {"[1,2]", Kind::Unreadable, ""},
        {"<html><body>502 Bad Gateway</body></html>", Kind::Unreadable, ""},
    };
    for (const auto &c : cases) {
        const auto answer = KoCoursewareUploader::classifyAnswer(QByteArray(c.body));
        EXPECT_EQ(answer.kind, c.kind) << c.body;
        EXPECT_EQ(answer.message, QString::fromUtf8(c.message)) << c.body;
    }
}

TEST(UploadRules, DownloadAddressKeepsThePagesValueInsideTheQuery)
{
    const QUrl fileHost(QStringLiteral("http://files.test:8080"));
    // Each value holds something that could spill out of its query item: a space, an ampersand
    // with a token pair, a hash, a whole URL, or a percent escape. The token holds an ampersand as
    // well.
    const QString values[] = {
        QStringLiteral("uploads/a b.pdf"),
        QStringLiteral("x&token=stolen"),
        QStringLiteral("x#fragment&y=1"),
        QStringLiteral("http://elsewhere.test/evil"),
        QStringLiteral("百分%2F比.pdf"),
    };
    for (const QString &value : values) {
        const auto address = KoCoursewareUploader::downloadAddress(fileHost, value, QStringLiteral("t&k"));
        ASSERT_TRUE(address) << value.toStdString();
        // Reparsing the fully encoded text checks the address as it would be sent, not just the
        // parts held in the QUrl.
        const QUrl reparsed(address->toString(QUrl::FullyEncoded));
        EXPECT_EQ(reparsed.scheme(), QStringLiteral("http"));
        EXPECT_EQ(reparsed.host(), QStringLiteral("files.test"));
        EXPECT_EQ(reparsed.port(), 8080);
        EXPECT_EQ(reparsed.path(), QStringLiteral("/common/download"));
        EXPECT_FALSE(reparsed.hasFragment()) << value.toStdString();
        const QUrlQuery query(reparsed);
        // Exactly two items means neither value split into extra pairs.
        EXPECT_EQ(query.queryItems().size(), 2) << value.toStdString();
        EXPECT_EQ(query.queryItemValue(QStringLiteral("fileUrl"), QUrl::FullyDecoded), value);
        EXPECT_EQ(query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded), QStringLiteral("t&k"));
    }
}

TEST(UploadRules, NoDownloadAddressWithoutAValueOrAWebHost)
{
    const QUrl fileHost(QStringLiteral("http://files.test"));
    // A null or empty value, or a host with the file scheme, must yield no address.
    EXPECT_FALSE(KoCoursewareUploader::downloadAddress(fileHost, QString(), QStringLiteral("t")));
    EXPECT_FALSE(KoCoursewareUploader::downloadAddress(fileHost, QStringLiteral(""), QStringLiteral("t")));
    EXPECT_FALSE(KoCoursewareUploader::downloadAddress(QUrl(QStringLiteral("file:///tmp")), QStringLiteral("a"),
                                                       QStringLiteral("t")));
}

TEST(UploadRules, FileNameInTheHeaderLosesQuotesBackslashesAndLineBreaks)
{
    // Only the last path part is kept, and quotes, backslashes, CR and LF are dropped, so the text
    // after them stays on one header line. Non-ASCII letters and spaces pass through unchanged.
    EXPECT_EQ(KoCoursewareUploader::headerSafeFileName(QStringLiteral("/tmp/a\"b\\c\r\nContent-Type: x.pdf")),
              QStringLiteral("abcContent-Type: x.pdf"));
    EXPECT_EQ(KoCoursewareUploader::headerSafeFileName(QStringLiteral("/tmp/课件 1.pdf")), QStringLiteral("课件 1.pdf"));
}

} // namespace
