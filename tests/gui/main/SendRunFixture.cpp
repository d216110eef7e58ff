#include "gui/main/SendRunFixture.h"

#include <QListWidget>

#include "platform/QtText.h"

namespace guitest {

void SendRunFixture::list(const std::vector<std::string>& items) {
    for (const auto& item : items) {
        form->ListFiles->addItem(platform::toQString(item));
    }
}

Text SendRunFixture::caption() const {
    return platform::fromQStringLossy(form->windowTitle());
}

bool SendRunFixture::builtForDemoKey() {
    return testsupport::DemoKeyring::keyId() == SENDER_RECIPIENT_ID;
}

void SendRunFixture::useRealGpg() {
    linkRealGpg();
    keyring_.emplace();
    setEnvironment("GNUPGHOME", keyring_->senderHome());
}

} // namespace guitest
