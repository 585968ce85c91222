// Cost of a chat line reaching the list: the 1000th row appended (laid out,
// placed and scrolled to), the row that makes room by dropping the oldest,
// lines of 20 000 characters and hostile ones (no spaces, only line breaks)
// laid out and drawn.
#include "classroom/KoMessageModel.h"
#include "classroom/chat/ChatTextLayout.h"
#include "classroom/chat/KoChatAreaView.h"
#include "courses/KoUserAgroaInfo.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

KoMessageModel line(int i)
{
    return KoMessageModel::messageModelWithMsgType(i % 2, QStringLiteral("第 %1 行：请看黑板上的第二题").arg(i));
}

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
        state.ResumeTiming();
        chat->receivedMsg(line(before));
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
        state.PauseTiming();
        chat.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LongLineRow)->Unit(benchmark::kMillisecond)->Iterations(10);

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
