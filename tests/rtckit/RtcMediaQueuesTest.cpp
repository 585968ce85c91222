#include "TestSupport.h"
#include "kits/rtc/RtcPictureDecoder.h"
#include "kits/rtc/wire/RtcMediaWriter.h"
#include "kits/rtc/wire/RtcPicturePacer.h"
#include "kits/rtc/wire/RtcPicturePieces.h"
#include "kits/rtc/wire/RtcSendQueue.h"

#include <QBuffer>
#include <QtEndian>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <iostream>

#include <malloc.h>

namespace {

// A message of the given size whose first byte names it.
QByteArray message(char name, qsizetype size)
{
    QByteArray bytes(size, '.');
    bytes[0] = name;
    return bytes;
}

RtcMediaPacket picture(char name, qsizetype size)
{
    return {RtcMediaPacket::Video, 0, 0, message(name, size)};
}

// The name of the next message out: sound first, then a whole picture.
std::optional<char> takeName(RtcSendQueue &queue, qint64 nowMs)
{
    if (std::optional<RtcSendQueue::Message> sound = queue.takeInOrder(nowMs))
        return sound->bytes.at(0);
    if (std::optional<QByteArray> whole = queue.takePicturePiece(std::numeric_limits<int>::max()))
        return whole->at(RtcMediaPacket::kHeaderSize);
    return std::nullopt;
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
            queue.pushPicture(picture(name, kib * 1024));
        else
            queue.pushSound(message(name, kib * 1024), 0);
        EXPECT_LE(queue.bytes(), RtcSendQueue::kMaxBytes);
        EXPECT_LE(queue.pictures(), RtcSendQueue::kMaxPictures);
    }
    QByteArray written;
    while (std::optional<char> next = takeName(queue, 0))
        written.append(*next);
    EXPECT_EQ(written, GetParam().written);
    EXPECT_EQ(queue.bytes(), 0);
}

TEST(RtcSendQueue, SoundWaitsAtMost300MsTheOldestGoingFirst)
{
    RtcSendQueue queue;
    queue.pushSound(message('a', 100), 0);
    queue.pushSound(message('b', 100), 100);
    queue.pushPicture(picture('A', 100));
    queue.pushSound(message('c', 100), 250);
    // At 350 ms only a has waited too long.
    EXPECT_EQ(takeName(queue, 350), 'b');
    // A new sound at 700 ms finds c stale as well.
    queue.pushSound(message('d', 100), 700);
    EXPECT_EQ(queue.sounds(), 1);
    EXPECT_EQ(queue.bytes(), 200);
    QByteArray written;
    while (std::optional<char> next = takeName(queue, 700))
        written.append(*next);
    EXPECT_EQ(written, "dA");
}

TEST(RtcSendQueue, APictureGoesInPiecesSoundBetweenThemAndArrivesWhole)
{
    RtcSendQueue queue;
    const RtcMediaPacket first{RtcMediaPacket::Video, 7, 1234, QByteArray(1000, 'A') + QByteArray(500, 'B')};
    queue.pushPicture(first);
    RtcPictureAssembler assembler;
    std::optional<QByteArray> assembled;
    QByteArray order;
    auto takePiece = [&] {
        const std::optional<RtcMediaPacket> piece = RtcMediaPacket::decode(queue.takePicturePiece(400).value_or(""));
        ASSERT_TRUE(piece);
        EXPECT_EQ(piece->kind, RtcMediaPacket::VideoPiece);
        EXPECT_EQ(piece->uid, 7u);
        EXPECT_EQ(piece->time, 1234);
        EXPECT_LE(piece->payload.size(), 400 + RtcPicturePieces::kHeaderSize);
        assembled = assembler.add(piece->payload);
        order.append('P');
    };
    takePiece();
    // Newer pictures arrive meanwhile: the one begun is finished, and only
    // the newest of the others waits.
    queue.pushPicture(picture('X', 100));
    queue.pushPicture(picture('Y', 100));
    queue.pushSound(message('s', 10), 0);
    order.append(takeName(queue, 0).value_or('-'));
    while (!assembled && queue.pictures() == 2)
        takePiece();
    EXPECT_EQ(order, "PsPPP");
    EXPECT_EQ(assembled, first.payload);
    EXPECT_EQ(takeName(queue, 0), 'Y');
    EXPECT_EQ(queue.bytes(), 0);
}

TEST(RtcPictureAssembler, KeepsOnlyPicturesWhosePiecesAllCameInOrder)
{
    const QByteArray one(900, '1'), two(900, '2');
    auto pieces = [](const QByteArray &picture, quint16 number, QList<int> sizes) {
        QList<QByteArray> pieces;
        qsizetype offset = 0;
        for (int size : sizes) {
            pieces.append(RtcPicturePieces::piece(picture, number, offset, size));
            offset += size;
        }
        return pieces;
    };
    const QList<QByteArray> ofOne = pieces(one, 1, {300, 100, 500});
    const QList<QByteArray> ofTwo = pieces(two, 2, {300, 300, 300});
    RtcPictureAssembler assembler;
    // A picture whose last piece went missing is dropped when the next begins;
    // a piece out of order, short or beyond the size drops the picture too.
    EXPECT_FALSE(assembler.add(ofOne[0]));
    EXPECT_FALSE(assembler.add(ofOne[1]));
    EXPECT_FALSE(assembler.add(ofTwo[0]));
    EXPECT_FALSE(assembler.add(ofTwo[1]));
    EXPECT_EQ(assembler.add(ofTwo[2]), two);
    EXPECT_FALSE(assembler.add(ofOne[0]));
    EXPECT_FALSE(assembler.add(ofOne[2]));
    EXPECT_FALSE(assembler.add(ofOne[1]));
    EXPECT_FALSE(assembler.add("xy"));
    EXPECT_FALSE(assembler.add(ofOne[0]));
    QByteArray beyond = ofOne[0];
    qToBigEndian<quint32>(200, beyond.data() + 6); // a size smaller than the piece
    EXPECT_FALSE(assembler.add(beyond));
    EXPECT_FALSE(assembler.add(ofOne[0]));
    EXPECT_FALSE(assembler.add(ofOne[1]));
    EXPECT_EQ(assembler.add(ofOne[2]), one);
}

// A piece may claim a picture of up to 2^32 - 1 bytes. Past the largest
// picture nothing of it is kept, however many of its pieces follow in order,
// and the next picture still comes whole.
TEST(RtcPictureAssembler, KeepsNothingOfAPictureClaimedLargerThanTheLargest)
{
    constexpr qsizetype kPieceBytes = 64 * 1024;
    constexpr qsizetype kSentBytes = 16 * 1024 * 1024;
    const auto heldBytes = [] {
        const struct mallinfo2 heap = mallinfo2();
        return qint64(heap.uordblks + heap.hblkhd);
    };
    const QByteArray next(900, 'n');
    for (const quint32 claimed : {quint32(1) << 31, quint32(0xFFFFFFFF)}) {
        SCOPED_TRACE(claimed);
        RtcPictureAssembler assembler;
        QByteArray piece(RtcPicturePieces::kHeaderSize + kPieceBytes, 'p');
        qToBigEndian<quint16>(1, piece.data());
        qToBigEndian<quint32>(claimed, piece.data() + 6);
        const qint64 before = heldBytes();
        for (qsizetype offset = 0; offset < kSentBytes; offset += kPieceBytes) {
            qToBigEndian<quint32>(quint32(offset), piece.data() + 2);
            EXPECT_FALSE(assembler.add(piece));
        }
        EXPECT_LT(heldBytes() - before, 1024 * 1024);
        EXPECT_EQ(assembler.add(RtcPicturePieces::piece(next, 2, 0, next.size())), next);
    }
}

TEST(RtcPicturePacer, TheRateFallsAtOnceToWhatTheLinkDeliveredAndFindsAFreeLinkWithinSeconds)
{
    // Reports every 100 ms of a link that delivers what the pacer lets
    // through up to the link's rate, the stamp having waited waitMs in it.
    RtcPicturePacer pacer;
    qint64 now = 0, got = 0;
    auto report = [&](qint64 waitMs, double linkBytesPerSecond, bool heldBack = true) {
        now += 100;
        got += qint64(std::min(linkBytesPerSecond, pacer.bytesPerSecond()) / 10);
        if (heldBack)
            pacer.noteHeldBack();
        pacer.noteReport({now - waitMs, now + 5000, got}, now);
    };
    auto reportsUntil = [&](double bytesPerSecond, double linkBytesPerSecond) {
        int reports = 0;
        for (; reports < 100 && pacer.bytesPerSecond() < bytesPerSecond; ++reports)
            report(0, linkBytesPerSecond);
        return reports;
    };
    report(0, 1e6, false);
    const double start = pacer.bytesPerSecond();
    report(0, 1e6, false);
    EXPECT_EQ(pacer.bytesPerSecond(), start) << "no picture waited: nothing learnt of the link";
    EXPECT_LE(reportsUntil(180000, 1e6), 30) << "a new connection finds a free link within seconds";

    // The link drops to 6000 bytes a second: one report with a long wait
    // takes the rate below that at once.
    for (int i = 0; i < 5; ++i)
        report(0, 6000);
    report(300, 6000);
    EXPECT_LT(pacer.bytesPerSecond(), 6000);
    EXPECT_GE(pacer.bytesPerSecond(), RtcPicturePacer::kLeastFall * 6000);
    EXPECT_LE(pacer.pieceBytes(), 600) << "a piece is about 100 ms of the new rate";
    // Pictures pause for as long as media waits in the link.
    EXPECT_FALSE(pacer.mayWrite(now));
    EXPECT_NEAR(double(pacer.msUntilAllowed(now)), 300, 2);
    const double fallen = pacer.bytesPerSecond();
    report(250, 6000);
    EXPECT_EQ(pacer.bytesPerSecond(), fallen) << "the queue is still draining";
    report(30, 6000);
    EXPECT_EQ(pacer.bytesPerSecond(), fallen) << "a queue waits: no growth";

    // A stamp that goes unanswered holds pictures back: the link may have
    // dropped again.
    now += 1000;
    pacer.noteStamp(now);
    EXPECT_TRUE(pacer.mayWrite(now));
    EXPECT_FALSE(pacer.mayWrite(now + RtcPicturePacer::kUnansweredMs + 1));
    report(0, 6000);
    EXPECT_TRUE(pacer.mayWrite(now));

    // Near the link's rate the rate grows slowly; once the link is free
    // again, the camera's rate is found within seconds.
    EXPECT_GE(reportsUntil(6000, 6000), 3);
    EXPECT_LE(reportsUntil(180000, 1e6), 40);
}

// A link that held a second of media at 200 bytes a second takes the rate
// down to its least; then the link is free again. Stamps go as often as the
// pacer asks, each answered 20 ms later, while pictures wait: the rate is
// back at a camera's rate within seconds, not the minutes that stamps as
// rare as the least rate's share allows would take.
TEST(RtcPicturePacer, FromItsLeastTheRateFindsAFreeLinkWithinSeconds)
{
    RtcPicturePacer pacer;
    qint64 now = 0, got = 0;
    for (const qint64 waitMs : {0, 0, 0, 0, 0, 0, 1000}) {
        now += 100;
        got += 20;
        pacer.noteReport({now - waitMs, now + 5000, got}, now);
    }
    ASSERT_LE(pacer.bytesPerSecond(), 2 * RtcPicturePacer::kMinBytesPerSecond);

    const qint64 freeFromMs = now;
    qint64 lastStampMs = now;
    std::deque<qint64> stamps;
    for (; now - freeFromMs < 60000 && pacer.bytesPerSecond() < 50000; now += 10) {
        got += qint64(pacer.bytesPerSecond() / 100);
        pacer.noteHeldBack();
        if (now - lastStampMs >= pacer.stampIntervalMs(RtcMediaWriter::kStampBytes)) {
            pacer.noteStamp(now);
            stamps.push_back(now);
            lastStampMs = now;
        }
        if (!stamps.empty() && now - stamps.front() >= 20) {
            pacer.noteReport({stamps.front(), stamps.front() + 5000, got}, now);
            stamps.pop_front();
        }
    }
    std::cout << "back at " << pacer.bytesPerSecond() << " B/s after " << now - freeFromMs << " ms" << std::endl;
    EXPECT_LE(now - freeFromMs, 20000);
}

// A receiver busy with its own work reads stamps late while the link holds
// nothing: what it says it was late counts as no wait in the link, but never
// more than it says, and never makes the stamps read in time look late.
TEST(RtcPicturePacer, AStampTheFarSideReadLateIsNoWaitInTheLink)
{
    RtcPicturePacer pacer;
    qint64 now = 0, got = 0;
    auto report = [&](qint64 oneWayAboveLeastMs, qint64 readLateMs) {
        now += 100;
        got += qint64(pacer.bytesPerSecond() / 10);
        pacer.noteHeldBack();
        pacer.noteReport({now - oneWayAboveLeastMs, now + 5000, got, readLateMs}, now);
    };
    for (int i = 0; i < 20; ++i)
        report(0, 0);
    const double free = pacer.bytesPerSecond();
    report(100, 100);
    report(140, 100);
    EXPECT_GE(pacer.bytesPerSecond(), free) << "late reads are not a full link";
    report(0, 300);
    report(0, 0);
    EXPECT_EQ(pacer.waitMs(), 0) << "an overstated lateness lowered the least one-way time";
    report(400, 100);
    EXPECT_EQ(pacer.waitMs(), 300);
    EXPECT_LT(pacer.bytesPerSecond(), free) << "a wait beyond the lateness is a queue in the link";
}

// A link of 24 kbit/s where the sound takes about 70 % of what it carries:
// sound every 20 ms, a picture piece whenever the pacer allows, a stamp
// every stampIntervalMs answered once the link has carried what came
// before it.
TEST(RtcPicturePacer, OnALinkTheSoundMostlyFillsPicturesTakeWhatIsLeftAndTheSoundStaysRecent)
{
    constexpr double kLinkBytesPerSecond = 2600, kSoundBytesPerSecond = 1850;
    constexpr int kSoundBytes = 37, kStepMs = 5;
    RtcPicturePacer pacer;
    double queued = 0, carried = 0;
    qint64 written = 0, pictureBytes = 0, longestWaitMs = 0, lastStampMs = -1000;
    struct InFlight
    {
        qint64 stampMs;
        qint64 bytesBefore;
    };
    std::deque<InFlight> stamps;
    for (qint64 now = 0; now < 30000; now += kStepMs) {
        const auto write = [&](qsizetype bytes, bool picture) {
            pacer.wrote(bytes, picture, now);
            written += bytes;
            queued += double(bytes);
        };
        if (now % 20 == 0)
            write(kSoundBytes, false);
        if (now - lastStampMs >= pacer.stampIntervalMs(20)) {
            pacer.noteStamp(now);
            stamps.push_back({now, written});
            write(20, false);
            lastStampMs = now;
        }
        if (pacer.mayWrite(now)) {
            const int piece = pacer.pieceBytes();
            write(piece, true);
            if (now >= 10000)
                pictureBytes += piece;
        } else {
            pacer.noteHeldBack();
        }
        const double passing = std::min(queued, kLinkBytesPerSecond * kStepMs / 1000.0);
        queued -= passing;
        carried += passing;
        while (!stamps.empty() && carried >= double(stamps.front().bytesBefore)) {
            const qint64 waitMs = now - stamps.front().stampMs;
            if (now >= 10000)
                longestWaitMs = std::max(longestWaitMs, waitMs);
            pacer.noteReport({stamps.front().stampMs, now, qint64(carried)}, now);
            stamps.pop_front();
        }
    }
    // Over the last 20 s.
    const double picturesPerSecond = double(pictureBytes) / 20.0;
    std::cout << "pictures " << picturesPerSecond << " B/s, longest wait " << longestWaitMs << " ms" << std::endl;
    EXPECT_LE(longestWaitMs, 300) << "the sound stays recent";
    EXPECT_GE(picturesPerSecond, 0.5 * (kLinkBytesPerSecond - kSoundBytesPerSecond))
        << "a fall below the sound's own rate holds every picture back";
}

INSTANTIATE_TEST_SUITE_P(
    RtcSendQueue, SendQueueTable,
    testing::Values(
        SendQueueCase{"SoundFirstEachKindInOrder", {{'A', 1}, {'a', 1}, {'B', 1}, {'b', 1}}, "abAB"},
        SendQueueCase{"AtMostTwoPicturesTheOldestGo", {{'A', 1}, {'B', 1}, {'C', 1}, {'D', 1}, {'E', 1}}, "DE"},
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
