/*
 * Reads FTP replies incrementally from control-connection bytes and turns a finished reply into
 * one-line message text. consume cuts the input at each LF, drops a CR before it, enforces the
 * line and reply byte limits, and hands each ended line to takeLine. takeLine checks the first
 * line's code and marks the reply Complete at a line that starts with that code and a blank or
 * nothing more. fail moves the parser to Invalid with a Czech message, and reset starts over.
 * summary and lastText read the lines of a complete reply.
 */
#include "ftp/FtpReply.h"

#include <string>
#include <utility>

#include "ftp/Decimal.h"

namespace ftp {

namespace {

// "ddd" then the end of the line or a blank: the only line of a reply, or its last line.
bool isLastLineOf(const Text& line, std::string_view code) {
    // With code "530", the line "530 Bye" or "530" ends the reply, while "530-More" or "5301" does
    // not.
    return line.size() >= 3 && std::string_view(line).substr(0, 3) == code &&
           (line.size() == 3 || line[3] == ' ');
}

// Text from the server, fit for a message: control characters become "?".
Text printable(std::string_view text) {
    // Works on a copy, byte by byte; bytes 0x80 and above are kept, so letters of the client's
    // encoding survive.
    Text shown(text);
    for (char& c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            c = '?';
        }
    }
    return shown;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

Text FtpReply::summary() const {
    const std::string code3 = std::to_string(code);
    Text summary = code3;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view text = lines[i];
        // Middle lines may repeat the code with "-" or " ", so those lose the prefix too:
        // {"220-Hi","220-there","220 Ready"} gives "220 Hi there Ready".
        const bool codeLine =
            text.size() >= 4 && text.substr(0, 3) == code3 && (text[3] == '-' || text[3] == ' ');
        if (i == 0 || i + 1 == lines.size() || codeLine) {
            text = text.size() > 4 ? text.substr(4) : std::string_view();
        }
        text = trimmed(text);
        if (!text.empty()) {
            summary += ' ';
            summary += text;
        }
        // Past 300 bytes the text is cut to 297 and "..." is added, so the result is exactly
        // kSummaryBytes; later lines are dropped.
        if (summary.size() > kSummaryBytes) {
            summary.resize(kSummaryBytes - 3);
            summary += "...";
            break;
        }
    }
    return printable(summary);
}

Text FtpReply::lastText() const {
    // A line of four bytes or fewer ("226" or "226 ") has no text after the code.
    if (lines.empty() || lines.back().size() <= 4) {
        return {};
    }
    return lines.back().substr(4);
}

std::size_t ReplyParser::consume(std::string_view bytes) {
    std::size_t taken = 0;
    // Stops as soon as the reply is complete, so bytes of a following reply stay untaken and the
    // returned count tells the caller where it begins.
    while (state_ == State::Incomplete && taken < bytes.size()) {
        const std::string_view rest = bytes.substr(taken);
        const std::size_t lineEnd = rest.find('\n');
        const std::size_t chunk = lineEnd == std::string_view::npos ? rest.size() : lineEnd + 1;
        taken += chunk;
        replyBytes_ += chunk;
        // replyBytes_ counts line ends too, so 66 lines of 1000 bytes plus CR LF exceed 65536 even
        // though each line is within its limit.
        if (replyBytes_ > kMaxReplyBytes) {
            fail(platform::cz("Odpověď serveru je delší než ") + std::to_string(kMaxReplyBytes) +
                 platform::cz(" bajtů."));
            break;
        }
        const bool lineEnded = lineEnd != std::string_view::npos;
        partialLine_.append(rest.substr(0, lineEnded ? lineEnd : chunk));
        // A CR is stripped only once its LF has arrived, because CR and LF may come in separate
        // calls.
        if (lineEnded && partialLine_.ends_with('\r')) {
            partialLine_.pop_back();
        }
        // A line not yet ended may still end in the CR of its line end.
        if (partialLine_.size() > kMaxLineBytes + (lineEnded ? 0 : 1)) {
            fail(platform::cz("Řádek odpovědi serveru je delší než ") +
                 std::to_string(kMaxLineBytes) + platform::cz(" bajtů."));
            break;
        }
        if (lineEnded) {
            // exchange leaves partialLine_ empty for the next line.
            takeLine(std::exchange(partialLine_, {}));
        }
    }
    return taken;
}

void ReplyParser::takeLine(Text line) {
    // Only the first line is checked for form; the lines after it are taken as they come.
    if (reply_.lines.empty()) {
        const bool valid = line.size() >= 3 && line[0] >= '1' && line[0] <= '5' &&
                           isDigit(line[1]) && isDigit(line[2]) &&
                           (line.size() == 3 || line[3] == ' ' || line[3] == '-');
        if (!valid) {
            constexpr std::size_t kShownBytes = 80;
            fail(platform::cz("Server neposlal platnou odpověď FTP: \"") +
                 printable(std::string_view(line).substr(0, kShownBytes)) + "\"");
            return;
        }
        // The three bytes were checked as digits with a first digit 1 to 5, so the code is 100 to
        // 599.
        reply_.code = std::stoi(line.substr(0, 3));
    }
    // The first line can also be the last: "220 Ready" completes the reply at once.
    const bool last = isLastLineOf(line, std::to_string(reply_.code));
    reply_.lines.push_back(std::move(line));
    if (last) {
        state_ = State::Complete;
    }
}

void ReplyParser::fail(Text error) {
    state_ = State::Invalid;
    error_ = std::move(error);
}

// Assigning a fresh parser returns every field, the partial line and the byte count included, to
// its start.
void ReplyParser::reset() {
    *this = ReplyParser();
}

} // namespace ftp
