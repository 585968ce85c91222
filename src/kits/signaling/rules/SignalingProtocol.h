#pragma once

#include <QLatin1StringView>

// Names, codes and limits of the signaling wire, shared by the client kit and
// the service. docs/signaling-protocol.md describes the frames.
namespace SignalingProtocol {

// Frame kinds ("op").
namespace Op {
// Client to service.
inline constexpr QLatin1StringView login{"login"};
inline constexpr QLatin1StringView join{"join"};
inline constexpr QLatin1StringView leave{"leave"};
inline constexpr QLatin1StringView chan{"chan"};
inline constexpr QLatin1StringView inst{"inst"};
inline constexpr QLatin1StringView logout{"logout"};
// Either way: acknowledges the other side's numbered frames, unanswered.
inline constexpr QLatin1StringView ack{"ack"};
// Service answers.
inline constexpr QLatin1StringView loginOk{"login_ok"};
inline constexpr QLatin1StringView loginFail{"login_fail"};
inline constexpr QLatin1StringView joinOk{"join_ok"};
inline constexpr QLatin1StringView joinFail{"join_fail"};
inline constexpr QLatin1StringView leaveOk{"leave_ok"};
inline constexpr QLatin1StringView leaveFail{"leave_fail"};
inline constexpr QLatin1StringView sendOk{"send_ok"};
inline constexpr QLatin1StringView sendFail{"send_fail"};
inline constexpr QLatin1StringView logoutOk{"logout_ok"};
// Service pushes (chan and inst too, with "from").
inline constexpr QLatin1StringView joined{"joined"};
inline constexpr QLatin1StringView userJoined{"user_joined"};
inline constexpr QLatin1StringView userLeft{"user_left"};
inline constexpr QLatin1StringView kicked{"kicked"};
inline constexpr QLatin1StringView error{"error"};
} // namespace Op

// Member names.
namespace Key {
inline constexpr QLatin1StringView op{"op"};
inline constexpr QLatin1StringView seq{"seq"}; // the client's request number, echoed in the answer
inline constexpr QLatin1StringView n{"n"};     // a frame's number in its session, per direction
inline constexpr QLatin1StringView ack{"ack"}; // the highest number received from the other side
inline constexpr QLatin1StringView session{"session"}; // the session a login resumes, or that login_ok names
inline constexpr QLatin1StringView resumed{"resumed"}; // login_ok: whether the named session went on
inline constexpr QLatin1StringView appId{"appId"};
inline constexpr QLatin1StringView account{"account"};
inline constexpr QLatin1StringView uid{"uid"};
inline constexpr QLatin1StringView token{"token"};
inline constexpr QLatin1StringView device{"device"};
inline constexpr QLatin1StringView channel{"channel"};
inline constexpr QLatin1StringView to{"to"};
inline constexpr QLatin1StringView from{"from"};
inline constexpr QLatin1StringView msg{"msg"};
inline constexpr QLatin1StringView id{"id"}; // message identifier; absent when the sender gave none
inline constexpr QLatin1StringView members{"members"};
inline constexpr QLatin1StringView code{"code"};
inline constexpr QLatin1StringView reason{"reason"};
} // namespace Key

// Codes reported to the program and carried in failures.
namespace Code {
inline constexpr int logoutRequested = 101; // the program asked to log out
inline constexpr int connectionLost = 102;  // lost, and the retries ran out
inline constexpr int signedInElsewhere = 103;
inline constexpr int unreachable = 201; // no login after the retries
inline constexpr int refused = 202;     // token, account or application id
inline constexpr int notLoggedIn = 301;
inline constexpr int messageTooLong = 302;
inline constexpr int badName = 303; // empty, or longer than kMaxNameBytes
inline constexpr int badFrame = 304; // not JSON, unknown or mistyped
inline constexpr int notAllowed = 305; // a channel the account may not join
inline constexpr int notPresent = 306; // instant message to an account not logged in
inline constexpr int notInChannel = 307;
inline constexpr int queueFull = 308; // too many sends waiting for the service's acknowledgement
// Given up with the session after it went out unacknowledged: the service may
// have had it, or not (client only).
inline constexpr int unconfirmed = 309;
} // namespace Code

inline constexpr int kMaxMessageBytes = 16384; // UTF-8 bytes of one message text
inline constexpr int kMaxNameBytes = 64;       // account and channel names, UTF-8 bytes
inline constexpr int kMaxFrameBytes = 64 * 1024;
// What the client takes from the service: any frame that carries a message of
// kMaxMessageBytes, every byte of which JSON may escape as six ("\u001f").
inline constexpr int kMaxIncomingFrameBytes = 128 * 1024;
// Each end pings every kPingIntervalMs and, at the same ticks, takes a peer
// silent for more than kDeadPeerMs as dead: found within 10 seconds.
inline constexpr int kPingIntervalMs = 3000;
inline constexpr int kDeadPeerMs = 7000;
// A session whose connection is lost is kept this long for its client to
// resume it; its members stay in their channels and frames to it wait.
inline constexpr int kSessionGraceMs = 60000;
// What the service keeps unacknowledged for one session; beyond either bound
// the session ends as if its client had not come back. The bytes leave room
// for the largest command a client reassembles (4 M UTF-16 units, escaped in
// its pieces and again in their frames) arriving faster than it acknowledges,
// so one peer's burst cannot end another member's session. The frames bound
// holds only for frames a connected client has left unacknowledged for
// kUnackedFramesPatienceMs: a burst of any number of small pieces reaches a
// client faster than its acknowledgements come back.
inline constexpr int kMaxUnackedFrames = 4096;
inline constexpr qint64 kMaxUnackedBytes = 64 * 1024 * 1024;
inline constexpr int kUnackedFramesPatienceMs = kDeadPeerMs;
// The client acknowledges what it received after at most this delay.
inline constexpr int kAckDelayMs = 100;

} // namespace SignalingProtocol
