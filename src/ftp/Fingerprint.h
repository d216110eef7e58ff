#pragma once
// A certificate's SHA-256 fingerprint as a user pins it in the settings.

#include <optional>

#include "platform/Text.h"

namespace ftp {

// A SHA-256 fingerprint as a user writes it (64 hexadecimal digits in either case, colons
// between the pairs allowed, blanks around it) in the form the client shows: "AB:CD:...".
// nullopt for anything else.
std::optional<Text> normalizedFingerprint(const Text& written);

} // namespace ftp
