#pragma once

#include <QList>

#include <optional>

// Microphone levels for the volume reports: the peak of each window as 0-255
// (full scale 255), averaged over the last `smooth` windows. A round whose
// average is 0 is silent and not reported.
class RtcLevelMeter
{
public:
    explicit RtcLevelMeter(int smooth = 3);

    // 16-bit samples heard since the last window closed.
    void addSamples(const qint16 *samples, qsizetype count);
    // Closes the current window; answers the level to report, if any.
    std::optional<int> closeWindow();

    static int levelOfPeak(int peak);

private:
    int m_smooth;
    int m_peak = 0;
    QList<int> m_recent;
};
