/*
 * A googletest listener that dumps every thread's stack when a test runs longer than kHangAfter.
 * OnTestStart and OnTestEnd set and clear a shared deadline under m_mutex and wake the watcher
 * thread, which sleeps on m_changed until that deadline passes and then prints a note and runs gdb
 * on this process. The destructor sets m_done, wakes the watcher and joins it.
 */
#include "HangReport.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/prctl.h>
#include <unistd.h>

HangReport::HangReport()
{
    // Where the system lets only a parent trace its children, gdb (a child)
    // may still trace this process.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    m_watcher = std::thread([this] { watch(); });
}

HangReport::~HangReport()
{
    {
        std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_changed.notify_all();
    m_watcher.join();
}

void HangReport::OnTestStart(const testing::TestInfo &)
{
    {
        std::lock_guard lock(m_mutex);
        // Each test start sets a fresh deadline, replacing any left from an earlier test.
        m_deadline = std::chrono::steady_clock::now() + kHangAfter;
    }
    m_changed.notify_all();
}

void HangReport::OnTestEnd(const testing::TestInfo &)
{
    {
        std::lock_guard lock(m_mutex);
        m_deadline.reset();
    }
    m_changed.notify_all();
}

void HangReport::watch()
{
    std::unique_lock lock(m_mutex);
    while (!m_done) {
        if (!m_deadline) {
            m_changed.wait(lock);
            continue;
        }
        // A notification means the deadline changed or shutdown began, so the loop re-reads the
        // state.
        if (m_changed.wait_until(lock, *m_deadline) == std::cv_status::no_timeout)
            continue;
        // A timeout can race with a test ending or a new one starting, so the deadline is checked
        // once more.
        if (!m_deadline || std::chrono::steady_clock::now() < *m_deadline)
            continue;
        // Cleared so the stacks are reported once per test, not on every pass.
        m_deadline.reset();
        std::fprintf(stderr, "\nThe test has run for %lld s and seems to hang; the stacks of its threads:\n",
                     static_cast<long long>(kHangAfter.count()));
        // Flushed so the note appears before gdb's output, which "1>&2" also sends to stderr.
        std::fflush(stderr);
        const std::string gdb = "gdb -p " + std::to_string(getpid()) + " -batch -ex 'thread apply all bt 30' 1>&2";
        if (std::system(gdb.c_str()) != 0)
            std::fprintf(stderr, "(gdb could not show them)\n");
    }
}
