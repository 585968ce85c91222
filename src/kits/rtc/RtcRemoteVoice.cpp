#include "kits/rtc/RtcRemoteVoice.h"

#include <algorithm>

namespace {

constexpr int kBytesPerMs = RtcJitterBuffer::kSampleRate / 1000 * 2;

} // namespace

void RtcRemoteVoice::receive(quint8 kind, const QByteArray &payload, qint64 nowMs)
{
    if (m_budgetAtMs)
        m_budgetMs = std::min<double>(kDecodeBurstMs, m_budgetMs + kDecodeSpeed * double(nowMs - *m_budgetAtMs));
    m_budgetAtMs = nowMs;
    if (m_budgetMs <= 0)
        return;
    // Charged by what came out, so sound made up for a gap counts too.
    const QByteArray pcm = m_receiver.receive(kind, payload);
    const qint64 ms = pcm.size() / kBytesPerMs;
    m_budgetMs -= double(ms);
    m_decodedMs += ms;
    m_buffer.push(pcm, nowMs, m_receiver.sentMs());
}
