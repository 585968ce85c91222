/*
 * Tests the general helper functions: time formatting, a UUID derived from a machine-id file,
 * opening the website and installer addresses through UrlOpener, and parsing JSON text into a map.
 * The RecordingOpener fixture installs a handler that records each address and reports success,
 * and removes it in TearDown so later tests see no handler. Table-driven cases stream their input
 * after each assertion so a failure names its row.
 */
#include "TestSupport.h"
#include "VantikoConfig.h"
#include "foundation/KoGeneralMethod.h"
#include "foundation/UrlOpener.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

TEST(KoGeneralMethod, FormatsSecondsAsHoursMinutesSeconds)
{
    // Negative inputs are not special-cased: each field is formatted on its own, so -65 gives
    // minutes -1 and seconds -5 as 00:-1:-5, and hours are not capped at two digits, so 360000
    // gives 100.
    const struct
    {
        qint64 seconds;
        const char *text;
    } cases[] = {
        {3725, "01:02:05"},    {0, "00:00:00"},   {59, "00:00:59"},   {3600, "01:00:00"},
        {360000, "100:00:00"}, {-5, "00:00:-5"},  {-65, "00:-1:-5"},  {-3725, "-1:-2:-5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KoGeneralMethod::transToFormTimeWithSeconds(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

TEST(KoGeneralMethod, DerivesAStableUuidThatHidesTheMachineId)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("machine-id");
    const QByteArray machineId = "0123456789abcdef0123456789abcdef";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The id is written with a trailing newline, which the reader is expected to ignore.
        file.write(machineId + "\n");
    }

    const QString first = KoGeneralMethod::uuidFromMachineIdFile(path);
    // Reading the same file twice must give the same UUID.
    EXPECT_EQ(KoGeneralMethod::uuidFromMachineIdFile(path), first);
    EXPECT_FALSE(QUuid::fromString(first).isNull()) << first.toStdString();
    EXPECT_EQ(first, first.toUpper());
    // Stripping dashes and lowercasing leaves bare hex to compare: it must differ from the id, and
    // even its first 8 digits must not occur in it, so the id is transformed and not just
    // reformatted.
    const QString bareHex = QString(first).remove('-').toLower();
    EXPECT_NE(bareHex, QString::fromLatin1(machineId));
    EXPECT_FALSE(QString::fromLatin1(machineId).contains(bareHex.left(8)));

    // Another machine gets another id; no readable id gives none.
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("fedcba9876543210fedcba9876543210\n");
    }
    EXPECT_NE(KoGeneralMethod::uuidFromMachineIdFile(path), first);
    // A missing file gives a null string rather than an empty or made-up UUID.
    EXPECT_TRUE(KoGeneralMethod::uuidFromMachineIdFile(dir.filePath("missing")).isNull());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("\n");
    }
    // A file holding only a newline counts as no id at all.
    EXPECT_TRUE(KoGeneralMethod::uuidFromMachineIdFile(path).isNull());

    // On this machine the real id, if there is one, is stable too.
    EXPECT_EQ(KoGeneralMethod::getUUID(), KoGeneralMethod::getUUID());
}

class RecordingOpener : public testing::Test
{
protected:
    void SetUp() override
    {
        // The recording handler replaces the platform opener; returning true reports the address
        // as opened.
        UrlOpener::setHandler([this](const QUrl &url) {
            opened << url;
            return true;
        });
    }
    void TearDown() override { UrlOpener::setHandler(nullptr); }

    QList<QUrl> opened;
};

TEST_F(RecordingOpener, OpensTheWebSiteAndTheNewestInstallerFromTheConfiguration)
{
    KoGeneralMethod::goToOfficalWebsite();
    KoGeneralMethod::downLoadlastestDMG();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], QUrl(QString::fromUtf8(VantikoConfig::kWebsiteUrl)));
    // The installer address is the download URL and installer name joined directly, with no
    // separator added.
    EXPECT_EQ(opened[1].toString(),
              QString::fromUtf8(VantikoConfig::kDownloadUrl) + QString::fromUtf8(VantikoConfig::kInstallerName));
    EXPECT_EQ(KoGeneralMethod::getAppVersion(), QString::fromUtf8(VantikoConfig::kAppVersion));
}

TEST_F(RecordingOpener, RefusesAddressesThatAreNotWebAddresses)
{
    // None of these has a web scheme, including the empty URL and the bare path; open returns
    // false for each and the handler never sees them.
    for (const char *address : {"file:///etc/passwd", "javascript:alert(1)", "smb://host/share", "", "/tmp/x"})
        EXPECT_FALSE(UrlOpener::open(QUrl(QString::fromLatin1(address)))) << address;
    EXPECT_TRUE(opened.isEmpty());
    // The scheme check ignores letter case.
    EXPECT_TRUE(UrlOpener::open(QUrl("HTTPS://example.org/a")));
    EXPECT_EQ(opened.size(), 1);
}

TEST(KoGeneralMethod, ReadsAJsonObjectTextOrNothing)
{
    const auto map = KoGeneralMethod::dictionaryWithJsonString(QStringLiteral(R"({"a":1,"b":{"c":"文"}})"));
    ASSERT_TRUE(map.has_value());
    EXPECT_EQ(map->value("a").toInt(), 1);
    // Nested objects come back as nested maps, and non-ASCII text survives the round trip.
    EXPECT_EQ(map->value("b").toMap().value("c").toString(), QStringLiteral("文"));
    // Empty, truncated, array and bare-number texts all give no value, so only a JSON object is
    // accepted.
    for (const char *text : {"", "{", "[1,2]", "12"})
        EXPECT_FALSE(KoGeneralMethod::dictionaryWithJsonString(QString::fromLatin1(text)).has_value()) << text;
}
