// Hostile and heavy commands from a lesson's peer, sent through the real
// receiving path: the in-memory signaling service, the classroom's receiver,
// the chat and the courseware area. Whatever arrives, the main thread keeps
// answering, memory stays bounded, and a stroke and a chat line sent
// afterwards show.
#include "../classroom/ClassRoomFixture.h"
#include "ClassRoomViews.h"
#include "MainThreadProbe.h"

#include "classroom/ChannelChunkPlanner.h"
#include "classroom/ChannelCommands.h"
#include "whiteboard/KQBlankCommentView.h"
#include "whiteboard/KoCoursewareScrollView.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QThread>

#include <atomic>
#include <functional>
#include <random>
#include <thread>

#include <unistd.h>

namespace {

using namespace ChannelCommands;

// The most work the main thread may do before it answers a queued probe, the
// longest it may leave the probe waiting at all (which also counts time it
// was blocked, or held up by a loaded machine beyond waiting for a CPU), and
// how much the process may grow while a row runs.
constexpr qint64 kLongestGapMs = 100;
constexpr qint64 kLongestWaitMs = 1000;
constexpr qint64 kMemoryBoundBytes = 256LL * 1024 * 1024;

// The stroke sent afterwards, told apart by its colour.
const QString kAfterStrokeColor = QStringLiteral("(12,34,56)");
const QString kAfterLine = QStringLiteral("后来的一行");

// The peer's messages, and how many of them may wait for the service's
// acknowledgement at once.
const QString kPeerMessageId = QStringLiteral("hostile");
constexpr int kSendWindow = 256;

QString json(const QJsonValue &value)
{
    return value.isObject() ? QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact))
                            : QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
}

QString teacherChat(const QString &text)
{
    return chat(text, 0).replace(QStringLiteral(R"(\"role\":1)"), QStringLiteral(R"(\"role\":0)"));
}

QString shape(const QString &mode, const QString &points, const QString &color = QStringLiteral("(255,0,0)"),
              int width = 3)
{
    return json(QJsonObject{{"drawMode", mode}, {"color", color}, {"lineWidth", width}, {"points", points}});
}

// Points over the whole board, or a hand's path: each a few units from the
// one before.
QString points(int count, bool scattered, std::mt19937 &random, bool withTime = true)
{
    std::uniform_int_distribution<int> x(0, 999), y(0, 699), step(-3, 3);
    QString text;
    text.reserve(qsizetype(count) * 10);
    int px = 500, py = 350;
    for (int i = 0; i < count; ++i) {
        if (scattered) {
            px = x(random);
            py = y(random);
        } else {
            px = std::clamp(px + step(random), 0, 999);
            py = std::clamp(py + step(random), 0, 699);
        }
        text += QString::number(px) + u',' + QString::number(py) + (withTime ? QStringLiteral(",0|") : QStringLiteral("|"));
    }
    return text;
}

QString roomState(const QJsonArray &drawData)
{
    return envelope(kRoomState, json(QJsonObject{{"boardId", "board1"}, {"boardWidth", 1000}, {"boardHeight", 700},
                                                 {"drawData", json(drawData)}}));
}

QString strokeCommand(const QString &pointsText, const QString &color = QStringLiteral("(255,0,0)"), int width = 3)
{
    return envelope(QStringLiteral("01"), shape("01", pointsText, color, width));
}

// Pixels of the stroke sent afterwards in the top left of the canvas as it
// is drawn on screen: its colour, at least half opaque.
int afterStrokePixels(KQBlankCommentView *canvas)
{
    const QRect corner(0, 0, 120, 120);
    QImage image(corner.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    canvas->render(&image, QPoint(), QRegion(corner), QWidget::RenderFlags());
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.alpha() >= 128 && std::abs(c.red() - 12) <= 24 && std::abs(c.green() - 34) <= 24 &&
                     std::abs(c.blue() - 56) <= 24;
        }
    }
    return count;
}

// The process's resident memory.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// The main thread's probe, and a thread that notes the most memory the
// process held.
class Watch
{
public:
    Watch()
        : m_baseline(residentBytes())
        , m_peak(m_baseline)
        , m_sampler([this] {
            while (!m_stop) {
                m_peak = std::max(m_peak.load(), residentBytes());
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        })
    {
    }
    ~Watch() { stop(); }

    void stop()
    {
        if (m_stop)
            return;
        m_probe.stop();
        m_stop = true;
        m_sampler.join();
    }
    qint64 longestGapMs() const { return m_probe.longestWorkMs(); }
    qint64 longestChargedMs() const { return m_probe.longestChargedMs(); }
    qint64 longestWaitMs() const { return m_probe.longestWaitMs(); }
    qint64 growthBytes() const { return m_peak - m_baseline; }

private:
    MainThreadProbe m_probe;
    qint64 m_baseline;
    std::atomic<qint64> m_peak;
    std::atomic_bool m_stop{false};
    std::thread m_sampler;
};

// The whole commands the peer sends, in order; the long ones go in pieces.
// Each phase after the first waits until the board holds a shape.
using Phases = QList<QStringList>;

struct HostileRow
{
    const char *name;
    std::function<Phases(std::mt19937 &)> commands;
    // The board ends with the stroke sent afterwards alone.
    bool onlyTheStrokeAfter = false;
    // A chat line that must never show.
    QString neverShown;
    // How long the stroke and the chat line sent afterwards may take to show
    // once the phase before has put its shapes on the board.
    int lastPhaseWithinMs = 20000;
};

void PrintTo(const HostileRow &row, std::ostream *out) { *out << row.name; }

const QString kDroppedTail = QStringLiteral("tail of a dropped command");

// Generous for a loaded machine: such a command is drawn within about a
// second.
constexpr int kHeavyCommandDrawnWithinMs = 8000;

// A room state of so many elements, and then (in a phase of its own, once
// the board holds its shapes) what is sent afterwards.
Phases heavyRoomState(int count, const std::function<QString()> &element)
{
    QJsonArray drawData;
    for (int i = 0; i < count; ++i)
        drawData.append(element());
    return Phases{{roomState(drawData)}, {}};
}

// A board small enough to be shown at scale 1.
const QString kSmallBoard = envelope(QStringLiteral("12"), json(QJsonObject{{"boardWidth", 400}, {"boardHeight", 300}}));

QList<HostileRow> rows()
{
    return {
        {"textNote500Words",
         [](std::mt19937 &) {
             const QString words = QStringLiteral("abc ").repeated(500);
             return Phases{{kSmallBoard, envelope(QStringLiteral("01"),
                                                  json(QJsonObject{{"drawMode", "05"}, {"color", "(0,0,0)"},
                                                                   {"size", 16384}, {"text", words},
                                                                   {"points", "10,10,0|390,290,1|"}}))}};
         }},
        {"stroke100000Points", [](std::mt19937 &r) { return Phases{{strokeCommand(points(100000, false, r))}}; }},
        {"stroke2000000Points",
         [](std::mt19937 &) { return Phases{{strokeCommand(QStringLiteral(",|").repeated(2000000))}}; }},
        {"stroke20000PointsScattered",
         [](std::mt19937 &r) { return Phases{{strokeCommand(points(20000, true, r))}}; }},
        {"resizeAfterAScatteredStroke",
         [](std::mt19937 &r) {
             return Phases{{roomState(QJsonArray{shape("01", points(20000, true, r))})},
                           {envelope(QStringLiteral("12"), json(QJsonObject{{"boardWidth", 1000}, {"boardHeight", 1400}}))}};
         }},
        {"roomStateOf4100ScatteredShapesThenClear",
         [](std::mt19937 &r) {
             QJsonArray drawData;
             for (int i = 0; i < 4100; ++i)
                 drawData.append(shape("01", points(100, true, r, false)));
             return Phases{{roomState(drawData), clearBoard(0)}};
         },
         true},
        {"outOfRangeSizesAndWidths",
         [](std::mt19937 &) {
             QStringList commands;
             const QString huge = QStringLiteral("9223372036854775807");
             for (const QString &width : QStringList{"1e308", "-1e308", "-4", "1e999", "\"NaN\"", huge}) {
                 for (const QString &mode : QStringList{"01", "02", "03", "04", "07"})
                     commands << envelope(mode, QStringLiteral(R"({"drawMode":"%1","lineWidth":%2,"points":"0,0,0|%3,%3,0|-%3,5,0|"})")
                                                    .arg(mode, width, huge));
                 commands << envelope(QStringLiteral("05"),
                                      QStringLiteral(R"({"drawMode":"05","size":%1,"text":"note","points":"0,0,0|%2,%2,0|"})")
                                          .arg(width, huge));
             }
             commands << envelope(QStringLiteral("12"), QStringLiteral(R"({"boardWidth":1e308,"boardHeight":-5})"))
                      << envelope(QStringLiteral("12"), QStringLiteral(R"({"boardWidth":%1,"boardHeight":%1})").arg(huge))
                      << envelope(QStringLiteral("12"), QStringLiteral(R"({"boardWidth":1000,"boardHeight":700})"));
             return Phases{commands};
         }},
        {"overBoundCommandThenAWholeOne",
         [](std::mt19937 &) {
             // Past the reassembly bound, with a whole chat command as its tail.
             return Phases{{QString(4200000, u' ') + teacherChat(kDroppedTail)}};
         },
         false, kDroppedTail},
        // One command within every bound of its own, heavy to draw: the
        // stroke behind it shows within seconds.
        {"roomStateOf3000ScatteredShapesOf150Points",
         [](std::mt19937 &r) { return heavyRoomState(3000, [&] { return shape("01", points(150, true, r, false)); }); },
         false, {}, kHeavyCommandDrawnWithinMs},
        {"roomStateOf1500NotesOfCombiningMarks",
         [](std::mt19937 &) {
             const QString marks = QStringLiteral("a") + QString(1999, QChar(0x0301));
             return heavyRoomState(1500, [&] {
                 return json(QJsonObject{{"drawMode", "05"}, {"color", "(0,0,0)"}, {"size", 20}, {"text", marks},
                                         {"points", "100,100,0|900,600,1|"}});
             });
         },
         false, {}, kHeavyCommandDrawnWithinMs},
        {"roomStateOf40Scattered10000PointStrokes",
         [](std::mt19937 &r) { return heavyRoomState(40, [&] { return shape("01", points(10000, true, r, false)); }); },
         false, {}, kHeavyCommandDrawnWithinMs},
        // Coordinates whose differences do not fit 64 bits: counted at the
        // length they draw, the strokes are cut like any others.
        {"roomStateOf30StrokesBetweenTheLargestCoordinates",
         [](std::mt19937 &) {
             const QString across = QStringLiteral("9223372036854775807,0|-9223372036854775807,0|").repeated(1500);
             return heavyRoomState(30, [&] { return shape("01", across); });
         },
         false, {}, kHeavyCommandDrawnWithinMs},
        // Many commands of heavy drawing, then a size change that redraws
        // the whole board.
        {"twentyScattered10000PointStrokesThenAResize",
         [](std::mt19937 &r) {
             QStringList strokes{envelope(QStringLiteral("12"), json(QJsonObject{{"boardWidth", 1000}, {"boardHeight", 700}}))};
             for (int i = 0; i < 20; ++i)
                 strokes << strokeCommand(points(10000, true, r, false));
             return Phases{strokes, {envelope(QStringLiteral("12"), json(QJsonObject{{"boardWidth", 1000}, {"boardHeight", 1400}}))}};
         },
         false, {}, kHeavyCommandDrawnWithinMs},
        // Valid JSON without sizes leaves the board as large as it was.
        {"resizeAndRoomStateWithoutSizes",
         [](std::mt19937 &) {
             return Phases{{envelope(QStringLiteral("12"), QStringLiteral(R"({"drawData":7})")),
                            envelope(kRoomState, QStringLiteral("{}"))}};
         }},
        {"chatLineOfAMillionCharactersWithoutSpaces",
         [](std::mt19937 &) { return Phases{{teacherChat(QString(1000000, u'w'))}}; }},
        {"chatLineOfAMillionNewlines",
         [](std::mt19937 &) { return Phases{{teacherChat(QString(1000000, u'\n'))}}; }},
    };
}

// Collects the warnings Qt gives about out-of-range drawing values (from any
// thread) while it lives.
class RangeWarnings
{
public:
    RangeWarnings()
    {
        QMutexLocker lock(&s_mutex);
        s_warnings.clear();
        s_previous = qInstallMessageHandler(&RangeWarnings::handle);
    }
    ~RangeWarnings()
    {
        QMutexLocker lock(&s_mutex);
        qInstallMessageHandler(s_previous);
    }

    static QStringList taken()
    {
        QMutexLocker lock(&s_mutex);
        return s_warnings;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        QMutexLocker lock(&s_mutex);
        if (text.contains(QLatin1String("out of range")))
            s_warnings << text;
        if (s_previous)
            s_previous(type, context, text);
    }

    static inline QMutex s_mutex;
    static inline QtMessageHandler s_previous = nullptr; // guarded by s_mutex
    static inline QStringList s_warnings;                // guarded by s_mutex
};

// The signaling service runs on a thread of its own, as a remote one would
// cost the student's main thread nothing.
class HostileCommands : public ClassRoomFixture, public testing::WithParamInterface<HostileRow>
{
protected:
    HostileCommands()
    {
        m_serverThread.start();
        m_server.moveToThread(&m_serverThread);
    }
    ~HostileCommands() override
    {
        // The clients leave while the service still runs; then it comes back
        // to the main thread, where the fixture ends it.
        closeDialogs();
        delete m_classRoom;
        m_teacherApi.reset();
        AgoraAPI::setSharedInstanceForTesting(nullptr);
        QMetaObject::invokeMethod(
            &m_server, [this] { m_server.moveToThread(QCoreApplication::instance()->thread()); },
            Qt::BlockingQueuedConnection);
        m_serverThread.quit();
        m_serverThread.wait();
    }

    QThread m_serverThread;
};

} // namespace

TEST_P(HostileCommands, LeaveTheClassroomAnsweringBoundedAndShowingWhatFollows)
{
    const HostileRow &row = GetParam();

    KQLivingClassRoom *classRoom = openJoinedClassRoom();
    classRoom->view()->show();
    teacherSends(envelope(kLessonStart, QStringLiteral(R"({"role":"0","time":0,"uid":"100001"})")));
    ASSERT_TRUE(waitUntil([&] { return m_room.broadcastAgoraUid() == kTeacher.toULongLong(); }));

    std::mt19937 random(28);
    Phases phases = row.commands(random);
    phases.last() << strokeCommand(QStringLiteral("10,10,0|60,60,0|"), kAfterStrokeColor, 12)
                  << teacherChat(kAfterLine);
    KQBlankCommentView *canvas = classRoom->coursewareArea()->blankBoardView();
    const KoVideosAreaV *videos = classRoom->videosAreaV();
    // On screen, not only in the board's list.
    const auto strokeShown = [&] {
        const auto &shapes = canvas->shapeModels();
        if (row.onlyTheStrokeAfter && shapes.size() != 1)
            return false;
        const bool inList = std::any_of(shapes.begin(), shapes.end(),
                                        [](const auto &shape) { return shape->color() == kAfterStrokeColor; });
        return inList && afterStrokePixels(canvas) >= 10;
    };
    const auto lineShown = [&] { return ClassRoomViews::chatShowsNewestTeacherLine(videos, kAfterLine); };

    // Everything sent shows well within this, however loaded the machine;
    // work that holds the board for minutes does not.
    constexpr int kShowsWithinMs = 20000;
    RangeWarnings warnings;
    Watch watch;
    // The peer sends from a thread of its own, so the sending costs the
    // student's main thread nothing, and as a client must: with no more than
    // a window of messages waiting for the service's acknowledgement.
    const QString sendOk = QStringLiteral("sendOk:") + kPeerMessageId;
    int sent = teacherEvents().count(sendOk);
    const auto send = [&](const QStringList &commands) {
        return std::thread([&, commands] {
            QDeadlineTimer deadline(kShowsWithinMs * kSanitizerSlowdown);
            for (const QString &command : commands) {
                for (const QString &piece : ChannelChunkPlanner::plan(command, 0)) {
                    while (sent - teacherEvents().count(sendOk) >= kSendWindow && !deadline.hasExpired())
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    teacher().messageChannelSend(kChannel, piece, kPeerMessageId);
                    ++sent;
                }
            }
        });
    };
    bool shown = true;
    for (qsizetype i = 0; i < phases.size() && shown; ++i) {
        std::thread peer = send(phases[i]);
        shown = i + 1 < phases.size()
                    ? waitUntil([&] { return !canvas->shapeModels().isEmpty(); }, kShowsWithinMs * kSanitizerSlowdown)
                    : waitUntil([&] { return strokeShown() && lineShown(); }, row.lastPhaseWithinMs * kSanitizerSlowdown);
        peer.join();
    }
    watch.stop();
    RecordProperty("longestGapMs", std::to_string(watch.longestGapMs()));
    RecordProperty("longestChargedMs", std::to_string(watch.longestChargedMs()));
    RecordProperty("longestWaitMs", std::to_string(watch.longestWaitMs()));
    RecordProperty("memoryGrowthMiB", std::to_string(watch.growthBytes() >> 20));

    EXPECT_TRUE(shown) << "stroke shown " << strokeShown() << ", line shown " << lineShown();
#ifndef VANTIKO_SANITIZED
    // A sanitizer makes the main thread's own work several times longer and
    // keeps freed memory back: the bounds are left to the plain build.
    EXPECT_LE(watch.longestGapMs(), kLongestGapMs);
    EXPECT_LE(watch.longestWaitMs(), kLongestWaitMs);
    EXPECT_LE(watch.growthBytes(), kMemoryBoundBytes);
#endif
    const QStringList rangeWarnings = RangeWarnings::taken();
    EXPECT_EQ(rangeWarnings.size(), 0) << rangeWarnings.value(0).toStdString();
    if (!row.neverShown.isEmpty()) {
        for (const QString &line : ClassRoomViews::chatLines(videos))
            EXPECT_FALSE(line.contains(row.neverShown));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileCommands, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<HostileRow> &info) { return std::string(info.param.name); });
