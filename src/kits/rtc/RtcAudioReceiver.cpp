#include "kits/rtc/RtcAudioReceiver.h"

#include "kits/rtc/wire/RtcMediaPacket.h"
#include "kits/rtc/wire/RtcOpusFrame.h"

namespace {

constexpr int kFrameMs = 20;
constexpr int kBytesPerMs = 16000 / 1000 * 2;

} // namespace

QByteArray RtcAudioReceiver::receive(quint8 kind, const QByteArray &payload)
{
    if (kind == RtcMediaPacket::OpusAudio)
        return receiveOpus(payload);
    if (kind == RtcMediaPacket::Audio) {
        const QByteArray pcm = payload.left(payload.size() & ~qsizetype(1));
        m_sentMs += pcm.size() / kBytesPerMs;
        return pcm;
    }
    return {};
}

QByteArray RtcAudioReceiver::receiveOpus(const QByteArray &payload)
{
    const std::optional<RtcOpusFrame> frame = RtcOpusFrame::decode(payload);
    if (!frame)
        return {};
    // How far this frame is ahead of the one expected (behind when negative),
    // modulo the wrap.
    const int ahead = m_expected ? qint16(quint16(frame->sequence - *m_expected)) : 0;
    if (ahead < 0 && ahead >= -kLateFrames)
        return {}; // late or repeated; from further back the sender started again
    m_lastFrame = m_expected ? m_lastFrame + 1 + ahead : frame->sequence;
    m_sentMs = (m_lastFrame + 1) * kFrameMs;
    m_expected = quint16(frame->sequence + 1);
    // The decoder makes up the missing frames from its state before this one.
    QByteArray sound;
    if (ahead > 0 && ahead <= kMaxConcealedFrames) {
        for (int missing = ahead; missing > 1; --missing)
            sound += m_decoder.conceal();
        sound += m_decoder.recover(frame->opus);
    }
    return sound + m_decoder.decode(frame->opus);
}
