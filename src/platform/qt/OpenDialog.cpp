/*
 * Runs the open dialog through the modal seam; a cancelled dialog clears the previous file list.
 */
#include "platform/qt/OpenDialog.h"

#include "platform/qt/Modal.h"

namespace platform {

bool OpenDialog::Execute() {
    auto chosen = modal().OpenFiles(Title, InitialDir);
    files_ = chosen.value_or(QStringList{});
    return chosen.has_value();
}

} // namespace platform
