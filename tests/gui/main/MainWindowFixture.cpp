/*
 * Clears any pending request to terminate before and after each test, so none carries into the
 * next, and builds main windows the caller owns.
 */
#include "gui/main/MainWindowFixture.h"

#include "platform/qt/Application.h"

namespace guitest {

MainWindowFixture::MainWindowFixture() {
    platform::application().ClearTerminateForTesting();
}

MainWindowFixture::~MainWindowFixture() {
    platform::application().ClearTerminateForTesting();
}

std::unique_ptr<TForm1> MainWindowFixture::makeForm(std::vector<Text> arguments) {
    return std::make_unique<TForm1>(nullptr, std::move(arguments));
}

} // namespace guitest
