#pragma once

#include <QString>

// Why the pinger failed or a request could not be sent.
struct PingError
{
    enum class Domain {
        // Name resolution: code 1 (no address of an accepted family) or 2
        // (the lookup failed).
        Network,
        // The system's errno value (EACCES, ENOBUFS, ...).
        System,
    };
    static constexpr int kHostNotFound = 1;
    static constexpr int kLookupFailed = 2;

    Domain domain = Domain::System;
    int code = 0;
    // The system's or the resolver's own words.
    QString text;
};
