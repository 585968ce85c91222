#pragma once

// Why a request to the service's API failed, as its failure callback reports it.
namespace FailureKind {
enum : int {
    EmptyResponse = -1, // the answer had no body; no message
    Refused = 0,        // the service refused; its message comes along
    Transport = 1,      // no connection, time-out, HTTP error status, or a body that is not JSON
    RefusedCode112 = 2, // the service refused with code 112; no message
    UnusableFile = 3,   // an upload refused before sending: a type the service does not take, or a file that cannot be read
};
}
