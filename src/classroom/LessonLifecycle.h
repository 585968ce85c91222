#pragma once

#include <atomic>

// The lesson's life as every asynchronous arrival sees it: the lesson's own
// state (entering until the command channel is joined, then joined, leaving
// while the close sequence runs, then left) and the media channel's (not
// joined, joining once the engine is asked to join, joined, left). The close
// sets the state first, so anything that was queued before it and arrives
// after it is dropped.
//
// Changed on the main thread only; read from any thread.
class LessonLifecycle
{
public:
    enum class Lesson { Entering, Joined, Leaving, Left };
    enum class Media { NotJoined, Joining, Joined, Left };

    // What may arrive late, from another thread or from the event queue.
    enum class Arrival {
        ChannelJoined,   // the command channel reports being joined
        SignalingReport, // logout, members joining or leaving, messages, send results
        EngineCallback,  // the media engine's callbacks
        Send,            // a command on its way out
        Answer,          // an answer of the service, a notice's button, a timer
    };

    Lesson lesson() const { return m_lesson.load(); }
    Media media() const { return m_media.load(); }
    bool isOpen() const;
    bool hasLeft() const { return !isOpen(); }

    // Whether the arrival may act now.
    bool accepts(Arrival arrival) const;

    // The command channel is joined: true when the media channel is to be
    // joined now (the first report of an open lesson only).
    bool commandChannelJoined();
    // The engine was asked to join the media channel.
    void mediaJoinRequested();
    // The close sequence starts: true the first time only.
    bool beginLeave();
    // The close sequence has run.
    void finishLeave();

private:
    std::atomic<Lesson> m_lesson{Lesson::Entering};
    std::atomic<Media> m_media{Media::NotJoined};
};
