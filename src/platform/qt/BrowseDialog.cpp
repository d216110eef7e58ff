/*
 * Runs the folder dialog through the modal seam and keeps its answer, empty when cancelled.
 */
#include "platform/qt/BrowseDialog.h"

#include "platform/qt/Modal.h"

namespace platform {

bool BrowseDialog::Execute() {
    auto chosen = modal().BrowseFolder(SelectedFolder);
    chosen_ = chosen.value_or(QString{});
    return chosen.has_value();
}

} // namespace platform
