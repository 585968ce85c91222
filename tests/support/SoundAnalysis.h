#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QVector>

#include <algorithm>
#include <cmath>

// Small helpers to read and measure 16 kHz mono test sound.
namespace SoundAnalysis {

constexpr int kRate = 16000;

inline QVector<float> fromPcm(const QByteArray &pcm)
{
    const auto *samples = reinterpret_cast<const qint16 *>(pcm.constData());
    QVector<float> out(pcm.size() / 2);
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = samples[i];
    return out;
}

// The samples of a 16-bit PCM WAV file; empty when it cannot be read.
inline QVector<float> readWav(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const qsizetype data = bytes.indexOf("data");
    if (data < 0 || data + 8 > bytes.size())
        return {};
    return fromPcm(bytes.mid(data + 8));
}

inline QByteArray toPcm(const QVector<float> &samples)
{
    QByteArray pcm(samples.size() * 2, Qt::Uninitialized);
    auto *out = reinterpret_cast<qint16 *>(pcm.data());
    for (qsizetype i = 0; i < samples.size(); ++i)
        out[i] = qint16(std::clamp(std::lround(samples[i]), -32768L, 32767L));
    return pcm;
}

inline QVector<float> tone(double hz, double amplitude, int samples, qint64 first = 0)
{
    QVector<float> out(samples);
    for (int i = 0; i < samples; ++i)
        out[i] = float(amplitude * std::sin(2 * M_PI * hz * double(first + i) / kRate));
    return out;
}

// Mean power of samples [from, to).
inline double power(const QVector<float> &s, qsizetype from, qsizetype to)
{
    to = std::min(to, s.size());
    double sum = 0;
    for (qsizetype i = from; i < to; ++i)
        sum += double(s[i]) * s[i];
    return to > from ? sum / double(to - from) : 0.0;
}

inline double decibels(double ratio)
{
    return 10.0 * std::log10(std::max(ratio, 1e-12));
}

// Power of one frequency in the samples (Goertzel), normalised so that a
// sine of amplitude A reads A^2 / 2.
inline double powerAt(const QVector<float> &s, double hz)
{
    const double w = 2 * M_PI * hz / kRate;
    const double coefficient = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (float x : s) {
        const double s0 = x + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double magnitude2 = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    const double n = double(s.size());
    return 2.0 * magnitude2 / (n * n);
}

// The median over 100 ms windows of the power at one frequency: a short gap
// (a late buffer on a busy machine) does not move it.
inline double medianPowerAt(const QVector<float> &s, double hz)
{
    QList<double> windows;
    for (qsizetype at = 0; at + kRate / 10 <= s.size(); at += kRate / 10)
        windows.append(powerAt(s.mid(at, kRate / 10), hz));
    if (windows.isEmpty())
        return 0.0;
    std::sort(windows.begin(), windows.end());
    return windows.at(windows.size() / 2);
}

// The strongest frequency between lowHz and highHz, in steps of 0.25 Hz.
inline double peakFrequency(const QVector<float> &s, double lowHz, double highHz)
{
    double best = lowHz, bestPower = -1;
    for (double hz = lowHz; hz <= highHz; hz += 0.25) {
        const double p = powerAt(s, hz);
        if (p > bestPower) {
            bestPower = p;
            best = hz;
        }
    }
    return best;
}

// The largest jump between neighbouring samples in [from, to).
inline float largestStep(const QVector<float> &s, qsizetype from, qsizetype to)
{
    float largest = 0;
    for (qsizetype i = std::max<qsizetype>(from, 1); i < std::min(to, s.size()); ++i)
        largest = std::max(largest, std::abs(s[i] - s[i - 1]));
    return largest;
}

} // namespace SoundAnalysis
