/*
 * Helpers for send-run tests: they fill the form's file list, read its caption, sample the caption
 * at each event-loop pump during an action, and open the run's work folder, whose path is learnt
 * once at construction.
 */
#include "gui/main/SendRunFixture.h"

#include <QListWidget>
#include <QTimer>

#include "platform/qt/QtText.h"

namespace guitest {

void SendRunFixture::list(const std::vector<std::string>& items) {
    for (const auto& item : items) {
        form->ListFiles->addItem(platform::toQString(item));
    }
}

Text SendRunFixture::caption() const {
    return platform::fromQStringLossy(form->windowTitle());
}

std::vector<Text> SendRunFixture::captionsAtPumps(const std::function<void()>& action) {
    std::vector<Text> seen;
    bool looking = true;
    // A zero-delay timer fires once per pump; each look arms the next.
    std::function<void()> look = [&] {
        if (looking) {
            seen.push_back(caption());
            QTimer::singleShot(0, form.get(), look);
        }
    };
    QTimer::singleShot(0, form.get(), look);
    action();
    looking = false;
    return seen;
}

// Runs during member initialisation, after form, which is declared first; closing again releases
// the lock so tests start with the folder free.
std::string SendRunFixture::findWorkFolder() {
    openWorkFolder();
    const std::string folder = form->Run.Work.Path();
    form->Run.Work.Close();
    return folder;
}

void SendRunFixture::openWorkFolder() {
    Text problem;
    ASSERT_TRUE(form->Run.Work.Open(problem)) << problem;
}

} // namespace guitest
