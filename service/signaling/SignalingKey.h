#pragma once

#include <QString>

// The signaling token of an account: the room answer hands it to the student,
// the signaling login checks it, and the scripted teacher uses it. Keyed by a
// secret drawn when the service starts, so a token cannot be derived from the
// account alone.
namespace SignalingKey {

QString forAccount(quint64 account);

} // namespace SignalingKey
