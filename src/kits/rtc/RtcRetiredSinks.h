#pragma once

#include <memory>

class QAudioSink;

// Where an audio output goes when it is done with. The sound server's client
// thread keeps a stopped output's address in a drain it asked for when the
// output last ran dry, and calls into the output when the server answers,
// which can come after stop(): an output freed by then brings the program
// down. So a stopped output is kept, disconnected from everything of ours, for
// the rest of the process (a few hundred bytes per output).
class RtcRetiredSinks
{
public:
    // On the thread the output belongs to: stops it and keeps it.
    static void retire(std::unique_ptr<QAudioSink> sink);
};
