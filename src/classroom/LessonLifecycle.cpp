/*
 * Moves the two atomic states forward. The compare-exchanges let each media step happen only from
 * its expected state, so a repeated or late report changes nothing.
 */
#include "classroom/LessonLifecycle.h"

bool LessonLifecycle::isOpen() const
{
    const Lesson lesson = m_lesson.load();
    return lesson == Lesson::Entering || lesson == Lesson::Joined;
}

bool LessonLifecycle::accepts(Arrival arrival) const
{
    if (!isOpen())
        return false;
    // Only engine callbacks also need the media channel to be joining or joined; every other
    // arrival needs just an open lesson.
    if (arrival != Arrival::EngineCallback)
        return true;
    const Media media = m_media.load();
    return media == Media::Joining || media == Media::Joined;
}

bool LessonLifecycle::commandChannelJoined()
{
    if (!isOpen())
        return false;
    m_lesson = Lesson::Joined;
    Media expected = Media::NotJoined;
    return m_media.compare_exchange_strong(expected, Media::Joining);
}

void LessonLifecycle::mediaJoinRequested()
{
    Media expected = Media::Joining;
    m_media.compare_exchange_strong(expected, Media::Joined);
}

bool LessonLifecycle::beginLeave()
{
    if (!isOpen())
        return false;
    m_lesson = Lesson::Leaving;
    m_media = Media::Left;
    return true;
}

void LessonLifecycle::finishLeave()
{
    m_lesson = Lesson::Left;
}
