// Cost of a chat line reaching the list: the first lines of scripts not yet
// drawn, the 1000th row appended (laid out, placed and scrolled to), the row
// that makes room by dropping the oldest, lines of 20 000 characters and
// hostile ones (no spaces, only line breaks) laid out and drawn.
#include "classroom/KoMessageModel.h"
#include "classroom/chat/ChatTextLayout.h"
#include "classroom/chat/KoChatAreaView.h"
#include "courses/KoUserAgroaInfo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <memory>

namespace {

KoMessageModel line(int i)
{
    return KoMessageModel::messageModelWithMsgType(i % 2, QStringLiteral("第 %1 行：请看黑板上的第二题").arg(i));
}

// Lays out the lines waiting to show.
void showPending(KoChatAreaView &chat)
{
    while (chat.pendingLineCount() > 0)
        QCoreApplication::processEvents();
}

double runUntilShown(KoChatAreaView &chat, const QString &lastLine, double *longestStallMs, double *longestWorkMs = nullptr);

// A chat of the classroom's size, shown and drawn.
std::unique_ptr<KoChatAreaView> shownChat()
{
    std::unique_ptr<KoChatAreaView> chat(create<KoChatAreaView>());
    chat->resize(300, 329);
    chat->show();
    QCoreApplication::processEvents();
    return chat;
}

// Characters outside the basic plane from the first one on.
QString rareCharacters(char32_t first, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QString::fromUcs4(std::u32string(1, first + i).data(), 1);
    return text;
}

// The first lines of scripts the process has not drawn yet, and of characters
// few fonts have or none, received at once right after the chat opens: the
// longest the main thread worked between two ticks of a 1 ms timer. Run
// first, while no font of these scripts is loaded.
void BM_FirstLinesOfNewScripts(benchmark::State &state)
{
    const QStringList texts{
        QStringLiteral("hello class"), QStringLiteral("请看黑板上的第二题"), QStringLiteral("สวัสดีครับนักเรียน"),
        QStringLiteral("مرحبا بالطلاب"), QStringLiteral("नमस्ते छात्रों"), QStringLiteral("안녕하세요 학생 여러분"),
        QStringLiteral("Здравствуйте, ученики"), QStringLiteral("\U0001F600 ok"), rareCharacters(0x20000, 20),
        rareCharacters(0xF0000, 20),
    };
    double work = 0;
    double total = 0;
    for (auto _ : state) {
        std::unique_ptr<KoChatAreaView> chat = shownChat();
        for (const QString &text : texts)
            chat->receivedMsg(KoMessageModel::messageModelWithMsgType(0, text));
        double stall = 0;
        total = runUntilShown(*chat, texts.last(), &stall, &work);
    }
    state.counters["longest_work_ms"] = work;
    state.counters["until_shown_ms"] = total;
}
BENCHMARK(BM_FirstLinesOfNewScripts)->Unit(benchmark::kMillisecond)->Iterations(1);

// Times one row appended to a chat that already holds `before` rows.
void appendRowAfter(benchmark::State &state, int before)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<KoChatAreaView> chat(create<KoChatAreaView>());
        chat->resize(300, 329);
        chat->show();
        for (int i = 0; i < before; ++i)
            chat->receivedMsg(line(i));
        showPending(*chat);
        state.ResumeTiming();
        chat->receivedMsg(line(before));
        showPending(*chat);
        state.PauseTiming();
        chat.reset();
        state.ResumeTiming();
    }
}

void BM_ThousandthChatRow(benchmark::State &state) { appendRowAfter(state, 999); }
BENCHMARK(BM_ThousandthChatRow)->Unit(benchmark::kMicrosecond)->Iterations(20);

// The row past the most kept: the oldest rows are dropped and the rest moved up.
void BM_RowThatDropsTheOldest(benchmark::State &state) { appendRowAfter(state, KoChatAreaView::kMaxRows); }
BENCHMARK(BM_RowThatDropsTheOldest)->Unit(benchmark::kMicrosecond)->Iterations(20);

void BM_LongLineLayout(benchmark::State &state)
{
    const QString text = QString(QStringLiteral("长句子 with words. ")).repeated(int(state.range(0)) / 16);
    for (auto _ : state) {
        ChatTextLayout layout(text);
        benchmark::DoNotOptimize(layout.size());
    }
    state.SetLabel(QStringLiteral("%1 characters").arg(text.size()).toStdString());
}
BENCHMARK(BM_LongLineLayout)->Arg(200)->Arg(20000)->Unit(benchmark::kMicrosecond);

// A line without a space or any other break opportunity.
void BM_OneWordLayout(benchmark::State &state)
{
    const QString text(int(state.range(0)), u'w');
    for (auto _ : state) {
        ChatTextLayout layout(text);
        benchmark::DoNotOptimize(layout.size());
    }
}
BENCHMARK(BM_OneWordLayout)->Arg(2000)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// Ten thousand line breaks (only the first ones are laid out).
void BM_LineBreaksLayout(benchmark::State &state)
{
    const QString text(int(state.range(0)), u'\n');
    for (auto _ : state) {
        ChatTextLayout layout(text);
        benchmark::DoNotOptimize(layout.size());
    }
}
BENCHMARK(BM_LineBreaksLayout)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// A row of a long line repainted where the list shows it (one screenful).
void BM_LongLineVisibleRepaint(benchmark::State &state)
{
    const QString text = QString(QStringLiteral("长句子 with words. ")).repeated(20000 / 16);
    ChatTextLayout layout(text);
    QImage canvas(300, 219, QImage::Format_ARGB32_Premultiplied);
    const QRectF visible(0, layout.size().height() / 2, 300, 219);
    for (auto _ : state) {
        QPainter painter(&canvas);
        painter.translate(0, -visible.y());
        layout.draw(&painter, QPointF(0, 0), visible);
    }
}
BENCHMARK(BM_LongLineVisibleRepaint)->Unit(benchmark::kMicrosecond);

// The whole path of a received 20 000-character line: measured, made a row,
// added and scrolled to.
void BM_LongLineRow(benchmark::State &state)
{
    const QString text = QString(QStringLiteral("长句子 with words. ")).repeated(20000 / 16);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<KoChatAreaView> chat(create<KoChatAreaView>());
        chat->resize(300, 329);
        chat->show();
        state.ResumeTiming();
        chat->receivedMsg(KoMessageModel::messageModelWithMsgType(0, text));
        showPending(*chat);
        state.PauseTiming();
        chat.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LongLineRow)->Unit(benchmark::kMillisecond)->Iterations(10);

// A line of 10 000 characters, a little different each time.
QString longLine(int i)
{
    return (QStringLiteral("第 %1 行 long words and 汉字 ").arg(i)).repeated(10000 / 20).left(10000);
}

// CPU time the calling thread has used, in ms.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Processes events until the chat shows the line, noting the longest time the
// main thread went between two ticks of a 1 ms timer (a stall the student
// would feel as a window that does not answer): as wall-clock time, and as the
// CPU time the thread worked (which a loaded machine does not stretch).
double runUntilShown(KoChatAreaView &chat, const QString &lastLine, double *longestStallMs, double *longestWorkMs)
{
    QElapsedTimer sinceTick;
    double longest = 0;
    double longestWork = 0;
    double cpuAtTick = threadCpuMs();
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    const auto tick = [&] {
        longest = std::max(longest, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
        const double cpu = threadCpuMs();
        longestWork = std::max(longestWork, cpu - cpuAtTick);
        cpuAtTick = cpu;
    };
    QObject::connect(&probe, &QTimer::timeout, tick);
    QElapsedTimer total;
    total.start();
    sinceTick.start();
    probe.start();
    while (chat.messages().isEmpty() || chat.messages().last().msg() != lastLine)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    probe.stop();
    tick();
    *longestStallMs = longest;
    if (longestWorkMs)
        *longestWorkMs = longestWork;
    return total.nsecsElapsed() / 1e6;
}

// 600 lines of 10 000 characters arriving at once, each queued to the main
// thread as the signaling thread hands them over: the time until the newest
// shows and the longest stall of the main thread meanwhile.
void BM_BurstOf600LongLines(benchmark::State &state)
{
    // Made beforehand: only the chat's work is measured.
    QStringList lines;
    for (int i = 0; i < 600; ++i)
        lines << longLine(i);
    double stall = 0;
    double work = 0;
    double total = 0;
    for (auto _ : state) {
        std::unique_ptr<KoChatAreaView> chat = shownChat();
        for (const QString &text : std::as_const(lines)) {
            QMetaObject::invokeMethod(chat.get(), [&chat, text] {
                chat->receivedMsg(KoMessageModel::messageModelWithMsgType(0, text));
            }, Qt::QueuedConnection);
        }
        double longest = 0;
        double longestWork = 0;
        total = std::max(total, runUntilShown(*chat, lines.last(), &longest, &longestWork));
        stall = std::max(stall, longest);
        work = std::max(work, longestWork);
    }
    state.counters["longest_stall_ms"] = stall;
    state.counters["longest_work_ms"] = work;
    state.counters["until_shown_ms"] = total;
}
BENCHMARK(BM_BurstOf600LongLines)->Unit(benchmark::kMillisecond)->Iterations(3);

// Heap held by the chat after 500 lines of 10 000 units each (ideographs,
// and words), once shown.
void BM_ChatMemoryPer500Lines(benchmark::State &state)
{
    const QString kinds[] = {QString(9997, u'汉'), longLine(0).left(9997)};
    const QString &text = kinds[state.range(0)];
    for (auto _ : state) {
        malloc_trim(0);
        const size_t before = mallinfo2().uordblks;
        std::unique_ptr<KoChatAreaView> chat(create<KoChatAreaView>());
        chat->resize(300, 329);
        chat->show();
        for (int i = 0; i < 500; ++i)
            chat->receivedMsg(KoMessageModel::messageModelWithMsgType(0, text + QString::number(i)));
        double ignored = 0;
        runUntilShown(*chat, text + QString::number(499), &ignored);
        chat->grab(); // drawn once, as the student sees it
        const size_t after = mallinfo2().uordblks;
        state.counters["heap_MiB"] = double(after - before) / (1024 * 1024);
    }
    state.SetLabel(state.range(0) == 0 ? "ideographs" : "words");
}
BENCHMARK(BM_ChatMemoryPer500Lines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// Scripts whose layout costs more than plain text: 10 000 Thai characters
// (dictionary word breaks) and a letter with 9 999 combining marks.
void BM_ScriptLineLayout(benchmark::State &state)
{
    const QString thai = QStringLiteral("สวัสดีครับนักเรียนทุกคน").repeated(10000 / 23 + 1).left(10000);
    const QString marks = QStringLiteral("a") + QString(9999, QChar(0x0301));
    const QString &text = state.range(0) == 0 ? thai : marks;
    for (auto _ : state) {
        ChatTextLayout layout(text);
        benchmark::DoNotOptimize(layout.size());
    }
    state.SetLabel(state.range(0) == 0 ? "Thai" : "combining marks");
}
BENCHMARK(BM_ScriptLineLayout)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    KoUserAgroaInfo room;
    KoUserAgroaInfo::setSharedForTests(&room);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    KoUserAgroaInfo::setSharedForTests(nullptr);
    return 0;
}
