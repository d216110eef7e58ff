#pragma once
// The configuration dialog as the main window's "Konfigurace" button opens it.

#include <functional>
#include <memory>

#include "Umain.h"
#include "gui/konfigurace/KonfiguraceFixture.h"

namespace guitest {

class MainWindowDialogFixture : public KonfiguraceFixture {
protected:
    // The main window shown, its first activation done.
    static std::unique_ptr<TForm1> showMainWindow();
    // Clicks "Konfigurace"; `whileOpen` acts in the dialog, which must be closed at the end.
    // Checks that the dialog opens modally over the main window and is destroyed when closed.
    static void configure(TForm1& form, const std::function<void(TFormKonfigurace&)>& whileOpen);
};

} // namespace guitest
