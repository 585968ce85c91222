#include "TestSupport.h"
#include "kits/rtc/RtcPictureDecoder.h"
#include "kits/rtc/RtcSendQueue.h"

#include <QBuffer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A message of the given size whose first byte names it.
QByteArray message(char name, qsizetype size)
{
    QByteArray bytes(size, '.');
    bytes[0] = name;
    return bytes;
}

struct SendQueueCase
{
    const char *name;
    // Pushed in order: an upper-case name is a picture, a lower-case one
    // sound, each of the size in KiB.
    QList<QPair<char, int>> pushed;
    QByteArray written; // the names in the order they come out
};

class SendQueueTable : public testing::TestWithParam<SendQueueCase>
{
};

QByteArray jpeg(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

} // namespace

TEST_P(SendQueueTable, KeepsOrderAndDropsOldPicturesBeforeSound)
{
    RtcSendQueue queue;
    for (const auto &[name, kib] : GetParam().pushed) {
        if (std::isupper(name))
            queue.pushPicture(message(name, kib * 1024));
        else
            queue.pushSound(message(name, kib * 1024), 0);
        EXPECT_LE(queue.bytes(), RtcSendQueue::kMaxBytes);
        EXPECT_LE(queue.pictures(), RtcSendQueue::kMaxPictures);
    }
    QByteArray written;
    while (std::optional<QByteArray> next = queue.take(0))
        written.append(next->at(0));
    EXPECT_EQ(written, GetParam().written);
    EXPECT_EQ(queue.bytes(), 0);
}

TEST(RtcSendQueue, SoundWaitsAtMost300MsTheOldestGoingFirst)
{
    RtcSendQueue queue;
    queue.pushSound(message('a', 100), 0);
    queue.pushSound(message('b', 100), 100);
    queue.pushPicture(message('A', 100));
    queue.pushSound(message('c', 100), 250);
    // At 350 ms only a has waited too long.
    EXPECT_EQ(queue.take(350).value_or("-").at(0), 'b');
    // A new sound at 700 ms finds c stale as well.
    queue.pushSound(message('d', 100), 700);
    EXPECT_EQ(queue.sounds(), 1);
    EXPECT_EQ(queue.bytes(), 200);
    QByteArray written;
    while (std::optional<QByteArray> next = queue.take(700))
        written.append(next->at(0));
    EXPECT_EQ(written, "dA");
}

INSTANTIATE_TEST_SUITE_P(
    RtcSendQueue, SendQueueTable,
    testing::Values(
        SendQueueCase{"SoundFirstEachKindInOrder", {{'A', 1}, {'a', 1}, {'B', 1}, {'b', 1}}, "abAB"},
        SendQueueCase{"AtMostThreePicturesTheOldestGo", {{'A', 1}, {'B', 1}, {'C', 1}, {'D', 1}, {'E', 1}}, "CDE"},
        SendQueueCase{"OverTheBudgetPicturesGoFirst",
                      {{'a', 400}, {'A', 250}, {'b', 300}, {'B', 250}}, "abB"},
        SendQueueCase{"SoundAloneOverTheBudgetLosesItsOldest",
                      {{'A', 200}, {'a', 400}, {'b', 400}, {'c', 400}}, "bc"}),
    [](const testing::TestParamInfo<SendQueueCase> &info) { return std::string(info.param.name); });

TEST(RtcPictureDecoder, DecodesReadablePicturesAndSkipsHugeOrUnreadableOnes)
{
    RtcPictureDecoder decoder;
    QList<QPair<quint64, QSize>> shown;
    QObject::connect(&decoder, &RtcPictureDecoder::decoded,
                     [&](quint64 uid, const QImage &frame) { shown.append({uid, frame.size()}); });
    // A small file that would decode to 48 million pixels, then garbage, then a good picture.
    decoder.submit(1, jpeg(QSize(8000, 6000)));
    decoder.submit(2, QByteArray(500, 'x'));
    decoder.submit(3, jpeg(QSize(320, 240)));
    ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }));
    QTest::qWait(100);
    EXPECT_EQ(shown, (QList<QPair<quint64, QSize>>{{3, QSize(320, 240)}}));
}
