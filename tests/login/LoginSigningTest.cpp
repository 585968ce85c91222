/*
 * Checks the pure helpers behind signing: hashed_string gives the lowercase SHA-512 hex digest of
 * a string's UTF-8 bytes, and loginParams builds the six login parameters. It also checks that
 * BezierPathQuartzUtilities::quartzPath gives no path for an empty one, closes an open last
 * subpath, and leaves an already closed path with as many elements as before.
 */
#include "LoginFixture.h"

#include "ui/BezierPathQuartzUtilities.h"

TEST(LoginSigningTest, DigestIsSha512HexOfTheWholeUtf8Text)
{
    // A plain ASCII input, then a non-ASCII one, show that the digest is taken over the UTF-8
    // bytes and not over UTF-16 units.
    EXPECT_EQ(KoLoginViewController::hashed_string(QStringLiteral("abc")),
              QStringLiteral("ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                             "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"));
    // Two characters, six UTF-8 bytes: every byte counts.
    EXPECT_EQ(KoLoginViewController::hashed_string(QStringLiteral("密码")),
              QStringLiteral("3ddc7f603e4311ffe52e6ab75c29cf8bc8634449a832b7896ba5c10b228bfd01"
                             "b6e9d41bc7bc639e63db8f7141ddcb2d9751b673219dd5ffff5088c411b25690"));
}

TEST(LoginSigningTest, SixParametersWithTheTimestampMixedIntoTheSecondDigest)
{
    // The phone, the password with non-ASCII characters, the sign word, the timestamp and the
    // device id go in; a value is expected, holding the digested password and the fixed device and
    // user types.
    const RequestParams params = KoLoginViewController::loginParams(
        QStringLiteral("13800000001"), QStringLiteral("密码abc"), QStringLiteral("wordxy"), 1700000123,
        QStringLiteral("DEVICE-ID"));
    ASSERT_TRUE(params.has_value());
    const QVariantMap expected{
        {QStringLiteral("phone"), QStringLiteral("13800000001")},
        {QStringLiteral("password"),
         QStringLiteral("f2526f13028c2fce9abe6d84db12176ddcac5633e1ba3e18705dcfbfb54759f0"
                        "6394cabdfd928fc8ebe4eef3d82ba8c5a7d1b63feb1bec1c957fedca71e5df3b")},
        {QStringLiteral("deviceType"), QStringLiteral("OSX")},
        {QStringLiteral("userType"), QStringLiteral("student")},
        {QStringLiteral("timestamp"), QStringLiteral("1700000123")},
        {QStringLiteral("deviceId"), QStringLiteral("DEVICE-ID")},
    };
    EXPECT_EQ(*params, expected);
}

TEST(LoginSigningTest, QuartzPathClosesAnOpenLastSubpathAndGivesNoneForNothing)
{
    // An empty QPainterPath gives no value.
    EXPECT_FALSE(BezierPathQuartzUtilities::quartzPath(QPainterPath()).has_value());

    QPainterPath polyline;
    polyline.moveTo(0, 0);
    polyline.lineTo(10, 0);
    polyline.lineTo(10, 10);
    const std::optional<QPainterPath> closed = BezierPathQuartzUtilities::quartzPath(polyline);
    ASSERT_TRUE(closed.has_value());
    // The three-element polyline gains one element, a line back to its start at (0, 0).
    ASSERT_EQ(closed->elementCount(), 4);
    EXPECT_EQ(QPointF(closed->elementAt(3)), QPointF(0, 0));

    // A circle already ends where it starts and keeps its elements.
    QPainterPath circle;
    circle.moveTo(60, 50);
    circle.arcTo(QRectF(40, 40, 20, 20), 0, -360);
    const std::optional<QPainterPath> ring = BezierPathQuartzUtilities::quartzPath(circle);
    ASSERT_TRUE(ring.has_value());
    EXPECT_EQ(ring->elementCount(), circle.elementCount());
}
