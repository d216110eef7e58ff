#pragma once
// Replies of an FTP server and the parser that reads them from the control connection.
//
// A reply (RFC 959 section 4.2) is one line "ddd text" or several lines: the first "ddd-text",
// the last "ddd text" with the same code, and anything in between. A line ends with CR LF; a
// bare LF is accepted too, as many servers send it. The parser reads incrementally, a line at a
// time, and takes no byte beyond the end of its reply, so that a second reply that arrived in
// the same packet stays for the next parser. Lines and replies have limits, so that a server
// that never ends a line or a reply cannot make the client hold unbounded memory; what breaks a
// rule or a limit ends the parse with a clear error instead.

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/Text.h"

namespace ftp {

struct FtpReply {
    int code = 0;            // 100..599
    std::vector<Text> lines; // every line as received, without its line end

    int kind() const { return code / 100; } // 1 preliminary, 2 done, 3 more needed, 4 and 5 failed

    // The reply as one line for messages: the code, then the text of each line joined by
    // blanks, control characters shown as "?", cut at kSummaryBytes: "530 Login incorrect.".
    Text summary() const;

    // The text of a single-line reply, or of the last line of a multi-line one, after the code.
    Text lastText() const;

    static constexpr std::size_t kSummaryBytes = 300;
};

class ReplyParser {
public:
    // A line of more bytes than this (without its end) is not a reply line we accept.
    static constexpr std::size_t kMaxLineBytes = 8192;
    // A whole reply of more bytes than this (line ends included) is refused.
    static constexpr std::size_t kMaxReplyBytes = 65536;

    enum class State { Incomplete, Complete, Invalid };

    // Takes bytes of the current reply from the front of `bytes` and returns how many it took.
    // It stops taking at the end of the reply's last line, and takes nothing once the reply is
    // complete or invalid.
    std::size_t consume(std::string_view bytes);

    State state() const { return state_; }
    // The reply, once the state is Complete.
    const FtpReply& reply() const { return reply_; }
    // Why the bytes are not a reply (Czech), once the state is Invalid.
    const Text& error() const { return error_; }

    // Forgets the reply and begins a new one.
    void reset();

private:
    void takeLine(Text line);
    void fail(Text error);

    State state_ = State::Incomplete;
    FtpReply reply_;
    Text error_;
    Text partialLine_;
    std::size_t replyBytes_ = 0;
};

} // namespace ftp
