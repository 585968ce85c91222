// A chat line laid out and drawn from any text: nothing may crash or read out
// of bounds, and what is laid out stays within its bounds whatever the text.
// Each input byte picks one of the characters that the layout treats apart
// (spaces and the kinds of line break, no-break and zero-width spaces, marks,
// lone and paired surrogates, letters and ideographs), so the runs go to the
// layout's rules rather than to looking up fonts for random scripts. A first
// byte of 240 or more repeats the rest (64 to 1024 times), so some inputs
// reach far past the bounds while most stay quick to run.

#include "classroom/chat/ChatTextLayout.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdlib>
#include <iterator>

namespace {

constexpr char16_t kAlphabet[] = {
    u'w', u'i', u'M', u'1', u'-', u'.', u' ', u'\t', u'\n', u'\r', u'\v', u'\f', 0x85, 0x2028, 0x2029, 0x00a0,
    0x200b, 0x200d, 0x0301, 0x0300, u'汉', u'字', 0x3000, 0xd83d, 0xde00, 0xdc00, 0x05d0, 0x0627, 0x202e, 0xfeff,
    0xfffd, 0x0000,
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int repeats = data[0] >= 240 ? 64 * (data[0] - 239) : 1;
    QString piece;
    for (size_t i = 1; i < size; ++i)
        piece += QChar(kAlphabet[data[i] % std::size(kAlphabet)]);
    const QString text = piece.repeated(repeats);

    const ChatTextLayout layout(text);
    if (layout.shownText().size() > ChatTextLayout::kMaxShownUnits + 1)
        abort();
    if (layout.size().width() > ChatTextLayout::kMaxWidth || layout.size().height() < 0)
        abort();
    if (layout.lineCount() > ChatTextLayout::kMaxShownUnits + 1)
        abort();
    // Too short to pass either bound: shown whole.
    if (text.size() <= ChatTextLayout::kMaxShownBreaks && layout.shownText() != text)
        abort();

    QImage canvas(160, 120, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    layout.draw(&painter, QPointF(4, -layout.size().height() / 2), QRectF(0, layout.size().height() / 2, 160, 120));
    return 0;
}
