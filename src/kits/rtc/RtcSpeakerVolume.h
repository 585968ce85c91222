#pragma once

#include <QObject>

#include <optional>

// The speaker volume 0-255. When a sound server answers, it is the volume of
// its default output (a volume set reads back exactly); otherwise it is a level
// of the application's own: applied to the engine's sound and published for
// every other player of the program (the device test's music and prompts).
class RtcSpeakerVolume : public QObject
{
    Q_OBJECT

public:
    static RtcSpeakerVolume &instance();

    int volume();
    bool setVolume(int volume);
    // Whether the last read or write reached the sound server's output.
    bool usesSoundServer() const { return m_usesSoundServer; }
    // The application level as a linear factor 0-1 for QAudioSink /
    // QAudioOutput volumes: 1 while the sound server's volume is in use.
    float outputFactor() const;

    // The sound server's default output volume, or nothing without a server.
    static std::optional<int> serverVolume();
    static bool setServerVolume(int volume);

signals:
    void outputFactorChanged(float factor);

private:
    RtcSpeakerVolume() = default;

    bool m_usesSoundServer = false;
    int m_applicationVolume = 255;
};
