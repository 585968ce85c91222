#pragma once

#include <QtGlobal>

#include <array>

// What one member sends through the relay over the last 5 seconds, counted in
// slots of 250 ms so that the memory it takes is fixed however much arrives.
// Sizes are payload bytes (the media itself, without the relay's header).
class MediaTraffic
{
public:
    static constexpr int kWindowMs = 5000;
    static constexpr int kSlotMs = 250;

    void addAudio(qint64 nowMs, qsizetype bytes);
    void addPicture(qint64 nowMs, qsizetype bytes);

    struct Rates
    {
        double audioKbps = 0;
        double videoKbps = 0;
        double picturesPerSecond = 0;
    };
    // Over the window, or over the time since the first packet when shorter.
    Rates rates(qint64 nowMs) const;

private:
    struct Slot
    {
        qint64 index = -1;
        qint64 audioBytes = 0;
        qint64 videoBytes = 0;
        int pictures = 0;
    };
    Slot &slotAt(qint64 nowMs);

    std::array<Slot, kWindowMs / kSlotMs> m_slots;
    qint64 m_firstMs = -1;
};
