#pragma once
// The message with which the settings store refuses a change of Settings.ini, as the tests expect
// to see it in a box or in the log.

#include <string>

#include "platform/SystemError.h"
#include "platform/Text.h"

namespace testsupport {

// The refusal for the file at `path`, with the system's reason for `error` (see
// ReadOnlyFolder::refusal).
inline Text refusedSettingsWrite(const std::string& path, int error) {
    return platform::cz("Nastavení nelze uložit do souboru ") + path + " (" +
           platform::systemReason(error) +
           platform::cz("). \n\nZkontrolujte prosím právo zapisovat do souboru a do adresáře "
                        "programu.");
}

} // namespace testsupport
