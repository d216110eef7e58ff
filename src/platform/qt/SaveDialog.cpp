/*
 * Runs the save dialog through the modal seam; cancelling clears any earlier chosen path.
 */
#include "platform/qt/SaveDialog.h"

#include "platform/qt/Modal.h"

namespace platform {

bool SaveDialog::Execute() {
    auto chosen = modal().SaveFile(Title, FileName);
    chosen_ = chosen.value_or(QString{});
    return chosen.has_value();
}

} // namespace platform
