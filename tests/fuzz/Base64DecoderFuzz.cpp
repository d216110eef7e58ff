// Fuzz target: the Base64 decoder of the stored passwords. Any text decodes without reading or
// writing past its buffers, into no more bytes than the text has characters; and any bytes
// encoded decode back to themselves, also in the stored one-line form.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Require.h"
#include "base64/CBase64Utils.h"
#include "base64/PasswordText.h"

namespace {

// Longer inputs find nothing that shorter ones miss and only slow the search down.
constexpr std::size_t kLongestInput = 8192;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kLongestInput) {
        return 0;
    }
    // A buffer of exactly the input, so that a read past its end is seen.
    const std::vector<char> text(data, data + size);
    CBase64Utils decoder;
    std::int32_t length = static_cast<std::int32_t>(size);
    const auto decoded = decoder.Decode(text.data(), length);
    require(length >= 0 && static_cast<std::size_t>(length) <= size);
    require(decoded[length] == '\0');

    CBase64Utils codec;
    const auto encoded = codec.Encode(text.data(), static_cast<std::int32_t>(size));
    std::int32_t encodedLength = static_cast<std::int32_t>(std::strlen(encoded.get()));
    const auto roundTrip = codec.Decode(encoded.get(), encodedLength);
    require(codec.ErrorFlag == 0);
    require(encodedLength == static_cast<std::int32_t>(size));
    require(std::equal(text.begin(), text.end(), roundTrip.get()));

    const Text password(text.begin(), text.end());
    const Text stored = EncodePasswordForSettings(password);
    require(stored.find_first_of("\r\n") == Text::npos);
    require(DecodePasswordFromSettings(stored) == password.substr(0, password.find('\0')));
    return 0;
}
