// Fuzz target: the settings reader. Any bytes parse as a profile file without a fault; what a
// document writes parses back to the same bytes; a value written reads back, and an erased
// section is gone, after the bytes have been written and parsed again.

#include <cstdint>
#include <string>
#include <string_view>

#include "Require.h"
#include "platform/IniDocument.h"

using platform::IniDocument;

namespace {

IniDocument reparsed(const IniDocument& document) {
    return IniDocument::parse(document.bytes());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    IniDocument document = IniDocument::parse(bytes);

    const char* const sections[] = {"General", "Files", "general", ""};
    const char* const keys[] = {"FTPServer", "Heslo", "PocetSouboru", "File0", "file1", ""};
    const std::string written = document.bytes();
    const IniDocument again = IniDocument::parse(written);
    require(again.bytes() == written);
    for (const char* section : sections) {
        for (const char* key : keys) {
            const Text value = document.readString(section, key, "\x01");
            require(value.size() <= IniDocument::kMaxValueLength);
            require(again.readString(section, key, "\x01") == value);
            require(again.readInteger(section, key, -7) == document.readInteger(section, key, -7));
        }
    }

    document.writeString("General", "Login", "jan");
    document.writeString("Files", "File0", "/data/a.dbf\r\nInjected=1");
    require(reparsed(document).readString("General", "Login", "") == "jan");
    require(reparsed(document).readString("files", "FILE0", "") == "/data/a.dbf");
    document.eraseSection("Files");
    const IniDocument erased = reparsed(document);
    require(erased.readString("Files", "File0", "gone") == "gone");
    require(erased.readString("General", "Login", "") == "jan");
    return 0;
}
