/*
 * Counts one member's media in a ring of 250 ms slots and turns the counts into rates. Each add
 * reuses the slot for its moment, and rates sums the slots still in the window and divides by the
 * time covered since the first add.
 */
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
    // A different index means the slot still holds an older lap of the ring, so it is cleared
    // first. For example, 6100 ms gives index 24, which lands at position 4 (24 % 20).
    if (slot.index != index)
        slot = Slot{index};
    return slot;
}

MediaTraffic::Rates MediaTraffic::rates(qint64 nowMs) const
{
    if (m_firstMs < 0)
        return {};
    const qint64 newest = nowMs / kSlotMs;
    Slot sum;
    for (const Slot &slot : m_slots) {
        if (slot.index > newest - qint64(m_slots.size()) && slot.index <= newest) {
            sum.audioBytes += slot.audioBytes;
            sum.videoBytes += slot.videoBytes;
            sum.pictures += slot.pictures;
        }
    }
    // The window ends with the current slot, partly filled.
    const qint64 windowMs = (qint64(m_slots.size()) - 1) * kSlotMs + nowMs % kSlotMs;
    // The span is at least one slot, so a packet just after the first one is not divided by nearly
    // zero.
    const auto spanMs = double(std::clamp<qint64>(nowMs - m_firstMs, kSlotMs, windowMs));
    return {sum.audioBytes * 8.0 / spanMs, sum.videoBytes * 8.0 / spanMs, sum.pictures * 1000.0 / spanMs};
}
