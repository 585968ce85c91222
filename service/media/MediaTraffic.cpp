#include "media/MediaTraffic.h"

#include <algorithm>

void MediaTraffic::addAudio(qint64 nowMs, qsizetype bytes)
{
    slotAt(nowMs).audioBytes += bytes;
}

void MediaTraffic::addPicture(qint64 nowMs, qsizetype bytes)
{
    Slot &slot = slotAt(nowMs);
    slot.videoBytes += bytes;
    ++slot.pictures;
}

MediaTraffic::Slot &MediaTraffic::slotAt(qint64 nowMs)
{
    if (m_firstMs < 0)
        m_firstMs = nowMs;
    const qint64 index = nowMs / kSlotMs;
    Slot &slot = m_slots[size_t(index % qint64(m_slots.size()))];
    if (slot.index != index)
        slot = Slot{index};
    return slot;
}

MediaTraffic::Totals MediaTraffic::totals(qint64 nowMs) const
{
    Totals totals;
    if (m_firstMs < 0)
        return totals;
    const qint64 newest = nowMs / kSlotMs;
    for (const Slot &slot : m_slots) {
        if (slot.index > newest - qint64(m_slots.size()) && slot.index <= newest) {
            totals.audioBytes += slot.audioBytes;
            totals.videoBytes += slot.videoBytes;
            totals.pictures += slot.pictures;
        }
    }
    // The window ends with the current slot, partly filled.
    const qint64 windowMs = (qint64(m_slots.size()) - 1) * kSlotMs + nowMs % kSlotMs;
    totals.spanMs = std::clamp<qint64>(nowMs - m_firstMs, kSlotMs, windowMs);
    return totals;
}

double MediaTraffic::audioKbps(qint64 nowMs) const
{
    const Totals t = totals(nowMs);
    return t.spanMs > 0 ? t.audioBytes * 8.0 / double(t.spanMs) : 0.0;
}

double MediaTraffic::videoKbps(qint64 nowMs) const
{
    const Totals t = totals(nowMs);
    return t.spanMs > 0 ? t.videoBytes * 8.0 / double(t.spanMs) : 0.0;
}

double MediaTraffic::picturesPerSecond(qint64 nowMs) const
{
    const Totals t = totals(nowMs);
    return t.spanMs > 0 ? t.pictures * 1000.0 / double(t.spanMs) : 0.0;
}
