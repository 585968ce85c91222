#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

// A test still running after kHangAfter is taken to hang (ctest ends it at
// 300 s, with only what it printed): the stacks of all its threads then go
// to the standard error, through gdb, so that the report shows where it
// waits. Each test starts the count again.
class HangReport : public testing::EmptyTestEventListener
{
public:
    static constexpr std::chrono::seconds kHangAfter{270};

    HangReport();
    ~HangReport() override;
    HangReport(const HangReport &) = delete;
    HangReport &operator=(const HangReport &) = delete;

    void OnTestStart(const testing::TestInfo &test) override;
    void OnTestEnd(const testing::TestInfo &test) override;

private:
    void watch();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<std::chrono::steady_clock::time_point> m_deadline; // guarded by m_mutex
    bool m_done = false;                                             // guarded by m_mutex
    std::thread m_watcher;
};
