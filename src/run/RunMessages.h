#pragma once
// Texts that the send run, the main window and the unattended program share.

#include "platform/Text.h"

namespace run {

// The main window's caption as designed; a run puts it back at its end.
inline Text ProgramCaption() {
    return platform::cz("Projekt DALOMA - Odesílání dat - verze 1.3");
}

inline Text SettingsIncompleteMessage() {
    return platform::cz("V programu nejsou nastaveny všechny nezbytné přihlašovací údaje. "
                        "\n\nUpravte nastavení stiskem tlačítka \"Konfigurace\". ");
}

} // namespace run
