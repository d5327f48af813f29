// The conversation between the palette and the host stand-in (korvane-host) on the host's local
// socket, shared by both sides.
//
// Every message, either way, is one frame: a 4-byte big-endian length, then that many payload bytes.
// A request's payload is one kind byte and the argument bytes:
//   'V'            the host's version (no argument)
//   'A' <path>     run the AppleScript file at that absolute path
//   'J' <path>     run the JavaScript file at that absolute path
// The path is raw bytes to the end of the frame: spaces, quotes, newlines, text that is not UTF-8 all
// arrive as sent; only NUL is refused. A reply's payload is 'K' followed by the result text, or 'E'
// followed by why the request was refused. One connection carries one request and its reply.
//
// The socket lives in a folder that only the user can enter: PrivateFolder() below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::hostlink {

enum class Request : char { Version = 'V', AppleScript = 'A', JavaScript = 'J' };

inline constexpr char kReplyOk = 'K';
inline constexpr char kReplyRefused = 'E';
// Frames above this size are refused; no real path comes near it.
inline constexpr std::uint32_t kMaxPayload = 64 * 1024;

// The frame that carries `payload`.
std::string Frame(std::string_view payload);

struct Taken {
    enum Status { Incomplete, Complete, TooLong } status = Incomplete;
    std::string payload;
    std::size_t consumed = 0; // bytes of the buffer the frame took
};
// The first frame at the start of `buffer`, if it is all there.
Taken TakeFrame(std::string_view buffer);

// This user's private folder for the host's socket and journal and the palette's own socket and
// lock: $XDG_RUNTIME_DIR/korvane (when $XDG_RUNTIME_DIR is a private folder itself), else
// /tmp/korvane-<uid>; made when `create` and missing, and used only when it is a folder, not a link,
// owned by the user and closed to everyone else. When that one cannot be used (another user made it
// first, it is open to others, something else is in its place), a fresh private folder beside it,
// "<that name>-XXXXXX", is used instead (made when `create` and there is none yet; the first of them
// by name when there are several, so that every program of the user finds the same one), and
// `notice` says so. nullopt with the reason in `why` when there is no usable folder.
std::optional<std::string> PrivateFolder(bool create, std::string* why, std::string* notice = nullptr);
// PrivateFolder() + "/host.sock".
std::optional<std::string> SocketPath(bool create, std::string* why, std::string* notice = nullptr);

// Why a request got no reply text, in kinds the palette can tell the user apart.
struct Failure {
    enum Kind {
        NoHost,   // no host listening: none started, or a socket left by a dead one
        Refused,  // the host answered no; `hostText` is its reason
        NoAnswer, // the host took the request but gave no usable reply in time
        BadPath,  // the argument cannot travel (a NUL byte, too long)
        GivenUp,  // the wait was interrupted: the palette is quitting
    } kind = NoHost;
    std::string hostText;
};

// Asks the host: connects, sends the request and waits for the reply, for at most `timeoutMs`
// (0: as long as the host lives). The reply's text, or nullopt with the reason in `why` for no host,
// a stale socket, a host that refused, closed the connection or did not answer in time, and its kind
// in `failure` when given. The wait also ends, with nullopt, as soon as `interruptFd` (when not -1)
// becomes readable.
std::optional<std::string> Ask(Request request, std::string_view argument, int timeoutMs, std::string* why,
                               int interruptFd = -1, Failure* failure = nullptr);

// One record of the host's journal: "<kind> <byte count> <path bytes>\n", where kind is "goas" or
// "gojs" and the byte count is that of the path in decimal, so a path holding a newline is read back
// whole.
std::string JournalRecord(std::string_view kind, std::string_view path);

} // namespace korvane::hostlink
