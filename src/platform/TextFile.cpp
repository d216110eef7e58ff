/*
 * Wraps a C stream that is opened over a handle from the FileHandle functions, so open accepts a
 * regular file only. The stream is binary, so write and read translate line ends by hand. seek and
 * tell go straight to fseeko and ftello, so positions stay byte counts of the file. The faults
 * hooks can make a write or seek fail, and can shorten or refuse a read, before any system call.
 */
#include "platform/TextFile.h"

#include <cerrno>
#include <string>

#include "platform/FileFaults.h"
#include "platform/FileHandle.h"

namespace platform {

std::unique_ptr<TextFile> TextFile::open(const Text& path, Mode mode) {
    const FileHandle handle = mode == Mode::Read ? openFileForReading(path)
                                                 : openFileForWriting(path, mode == Mode::Append);
    if (handle == kNoFileHandle) {
        return nullptr;
    }
    // Every mode is binary ("b") so that the C library adds no translation of its own. "ab"
    // matches the O_APPEND that openFileForWriting put on the handle.
    std::FILE* file = openStream(handle, mode == Mode::Read     ? "rb"
                                         : mode == Mode::Append ? "ab"
                                                                : "wb");
    if (!file) {
        // No stream owns the handle yet, so it is closed here.
        closeFile(handle);
        return nullptr;
    }
    return std::unique_ptr<TextFile>(new TextFile(file));
}

TextFile::~TextFile() {
    close();
}

bool TextFile::write(std::string_view text) {
    if (!file_ || faults::fails(FileOperation::Write)) {
        return false;
    }
    std::string raw;
    // Reserves one extra sixteenth for the added CRs; a 32-byte text reserves 34. Text with more
    // line feeds simply grows the string.
    raw.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n') {
            raw += '\r';
        }
        raw += c;
    }
    // The whole converted text goes out in one fwrite. A short count means false.
    return std::fwrite(raw.data(), 1, raw.size(), file_) == raw.size();
}

std::size_t TextFile::read(char* buffer, std::size_t size) {
    if (!file_) {
        return 0;
    }
    const auto allowed = faults::nextRead(size);
    if (!allowed) {
        return 0;
    }
    std::size_t delivered = 0;
    // The count is of bytes delivered, so a CR LF pair uses two file bytes but one buffer slot.
    // With size 4, "abc\r\n" delivers "abc\n".
    while (delivered < *allowed) {
        const int c = std::getc(file_);
        if (c == EOF) {
            break;
        }
        if (c == '\r') {
            // CR LF becomes one line feed; a CR before anything else stays as it is.
            const int next = std::getc(file_);
            if (next == '\n') {
                buffer[delivered++] = '\n';
                continue;
            }
            // The byte after a lone CR is put back and handled on the next round. So "\r\r\n"
            // delivers "\r\n", and a CR that is the file's last byte is delivered as it is.
            if (next != EOF) {
                std::ungetc(next, file_);
            }
        }
        buffer[delivered++] = static_cast<char>(c);
    }
    return delivered;
}

bool TextFile::seek(std::int64_t offset, Origin origin) {
    if (!file_ || faults::fails(FileOperation::Seek)) {
        return false;
    }
    const int whence = origin == Origin::Begin ? SEEK_SET
                       : origin == Origin::End ? SEEK_END
                                               : SEEK_CUR;
    // The byte offset passes to fseeko unchanged; no line-end counting takes place.
    return ::fseeko(file_, static_cast<off_t>(offset), whence) == 0;
}

std::int64_t TextFile::tell() {
    // Without a stream the result is -1, and a failing ftello also returns -1.
    return file_ ? static_cast<std::int64_t>(::ftello(file_)) : -1;
}

bool TextFile::close() {
    if (!file_) {
        return true;
    }
    // fclose also closes the handle the stream was opened on.
    const bool ok = std::fclose(file_) == 0;
    // Cleared even when fclose fails, so that the destructor and later calls do nothing.
    file_ = nullptr;
    return ok;
}

} // namespace platform
