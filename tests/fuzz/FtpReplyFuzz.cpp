// The FTP reply parser on arbitrary bytes: a reply or a clear error, never a crash, and the same
// outcome whether the bytes come at once or in pieces (the first byte picks the piece size).
// A complete reply also goes through the passive-port readers and the summary.

#include <cstdint>
#include <string_view>

#include "Require.h"
#include "ftp/FtpReply.h"
#include "ftp/PassivePort.h"

namespace {

struct Outcome {
    ftp::ReplyParser::State state;
    std::size_t taken;
    ftp::FtpReply reply;
    Text error;
};

Outcome parseInPieces(std::string_view bytes, std::size_t piece) {
    ftp::ReplyParser parser;
    std::size_t taken = 0;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        taken += parser.consume(bytes.substr(at, piece));
    }
    return {parser.state(), taken, parser.reply(), parser.error()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t piece = data[0] % 16 + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    const Outcome whole = parseInPieces(bytes, bytes.size() + 1);
    const Outcome pieces = parseInPieces(bytes, piece);
    // Where a refused reply stops taking bytes depends on the pieces; nothing else does.
    require(whole.state == pieces.state && whole.reply.code == pieces.reply.code &&
            whole.reply.lines == pieces.reply.lines && whole.error == pieces.error);
    require(whole.state == ftp::ReplyParser::State::Invalid || whole.taken == pieces.taken);
    require(whole.taken <= bytes.size());

    switch (whole.state) {
    case ftp::ReplyParser::State::Complete: {
        const ftp::FtpReply& reply = whole.reply;
        require(reply.code >= 100 && reply.code <= 599 && !reply.lines.empty());
        require(reply.lines.back().compare(0, 3, std::to_string(reply.code)) == 0);
        require(bytes[whole.taken - 1] == '\n');
        require(reply.summary().size() <= ftp::FtpReply::kSummaryBytes);
        (void)ftp::portOfPasvReply(reply);
        (void)ftp::portOfEpsvReply(reply);
        break;
    }
    case ftp::ReplyParser::State::Invalid:
        require(!whole.error.empty());
        break;
    case ftp::ReplyParser::State::Incomplete:
        require(whole.taken == bytes.size());
        break;
    }
    return 0;
}
