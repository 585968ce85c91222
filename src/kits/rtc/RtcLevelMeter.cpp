/*
 * Tracks the largest absolute sample of the current window, turns it into 0-255 when the window
 * closes and averages it over the last windows kept, which number at least one.
 */
#include "kits/rtc/RtcLevelMeter.h"

#include <QtMath>

#include <cstdlib>
#include <numeric>

RtcLevelMeter::RtcLevelMeter(int smooth)
    : m_smooth(std::max(1, smooth))
{
}

void RtcLevelMeter::addSamples(const qint16 *samples, qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i)
        m_peak = std::max(m_peak, std::abs(int(samples[i])));
}

std::optional<int> RtcLevelMeter::closeWindow()
{
    m_recent.append(levelOfPeak(m_peak));
    m_peak = 0;
    while (m_recent.size() > m_smooth)
        m_recent.removeFirst();
    const int average = qRound(double(std::accumulate(m_recent.begin(), m_recent.end(), 0)) / m_recent.size());
    if (average == 0)
        return std::nullopt;
    return average;
}

int RtcLevelMeter::levelOfPeak(int peak)
{
    // For example, a peak of 16384 gives 127.5, which rounds to 128, and 32768 (from a sample of
    // -32768) is capped at 255.
    return std::min(255, qRound(peak * 255.0 / 32767.0));
}
