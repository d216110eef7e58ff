/*
 * Tests the Qt application object's run loop, its termination and how it reports errors. A
 * Terminate asked before Run makes Run return without showing the form. A Terminate asked inside a
 * handler ends the loop only after the handler returns, and a message box opened after it returns
 * at once. Closing the main form asks to terminate, while closing another window does not.
 * Exceptions escaping handlers or event methods are shown through the modal seam, and the program
 * carries on. A single-shot watchdog ends any Run that has not returned within five seconds.
 */
#include "platform/qt/Application.h"

#include <stdexcept>

#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "gui/support/ScriptedModal.h"
#include "platform/Exception.h"
#include "platform/qt/Modal.h"

using platform::application;
using platform::cz;

namespace {

class ApplicationObject : public testing::Test {
protected:
    // The terminate flag belongs to the one application object, so it is cleared before and after
    // each test to keep tests independent.
    void SetUp() override { application().ClearTerminateForTesting(); }
    void TearDown() override { application().ClearTerminateForTesting(); }

    // Ends a Run that would otherwise hang the test; `hung` tells whether it had to.
    struct Watchdog {
        bool hung = false;
        QTimer timer;
        Watchdog() {
            timer.setSingleShot(true);
            // hung is set only if the timer fires, that is, if Run is still looping after 5000 ms.
            // exit(1) then ends the loop so the test can fail instead of hanging.
            QObject::connect(&timer, &QTimer::timeout, [this] {
                hung = true;
                QCoreApplication::exit(1);
            });
            timer.start(5000);
        }
    };
};

TEST_F(ApplicationObject, TerminateBeforeRunMakesRunReturnAtOnce) {
    // The first form made through CreateForm is the main form, the one that Run would show.
    auto& form = application().CreateForm<QWidget>();
    application().Terminate();
    Watchdog watchdog;
    application().Run();
    EXPECT_FALSE(watchdog.hung);
    EXPECT_FALSE(form.isVisible()) << "the loop never started, so the form was not shown";
    EXPECT_TRUE(application().Terminated());
}

TEST_F(ApplicationObject, TerminateInsideAPumpedHandlerEndsTheLoopOnceControlReturns) {
    auto& form = application().CreateForm<QWidget>();
    bool shownInRun = false;
    bool handlerFinished = false;
    int pumpedTimerFired = 0;
    QTimer::singleShot(0, &form, platform::handler([&] {
                           shownInRun = form.isVisible();
                           application().Terminate();
                           // The handler goes on after the request, and events are still processed
                           // meanwhile.
                           QTimer::singleShot(0, &form, [&] { ++pumpedTimerFired; });
                           application().ProcessMessages();
                           handlerFinished = true;
                       }));
    Watchdog watchdog;
    application().Run();
    EXPECT_FALSE(watchdog.hung);
    EXPECT_TRUE(shownInRun);
    EXPECT_TRUE(handlerFinished);
    // The timer posted after Terminate still fires exactly once inside ProcessMessages. The
    // request therefore ends the loop only after the handler returns, not at the moment it is
    // made.
    EXPECT_EQ(pumpedTimerFired, 1);
    EXPECT_TRUE(application().Terminated());
}

TEST_F(ApplicationObject, AModalBoxOpenedAfterTerminateInsideTheLoopClosesAtOnce) {
    auto& form = application().CreateForm<QWidget>();
    bool boxReturned = false;
    QTimer::singleShot(0, &form, platform::handler([&] {
                           application().Terminate();
                           // Once termination has been asked, ShowMessage returns without waiting.
                           // A box that waited for a user here would hang until the watchdog
                           // fired.
                           platform::modal().ShowMessage("after the request");
                           boxReturned = true;
                       }));
    Watchdog watchdog;
    application().Run();
    EXPECT_FALSE(watchdog.hung);
    EXPECT_TRUE(boxReturned);
}

TEST_F(ApplicationObject, ClosingTheMainFormAsksToTerminate) {
    auto& form = application().CreateForm<QWidget>();
    QTimer::singleShot(0, &form, [&] { form.close(); });
    Watchdog watchdog;
    application().Run();
    EXPECT_FALSE(watchdog.hung);
    EXPECT_TRUE(application().Terminated());
}

TEST_F(ApplicationObject, ClosingAnotherWindowDoesNotTerminate) {
    application().CreateForm<QWidget>();
    // A window not made through CreateForm is not the main form, so closing it leaves the flag
    // unset.
    QWidget other;
    other.show();
    other.close();
    EXPECT_FALSE(application().Terminated());
}

TEST_F(ApplicationObject, AnExceptionThatEscapesAHandlerIsShownAndTheProgramGoesOn) {
    const struct {
        const char* name;
        std::function<void()> thrower;
        Text shown;
    } cases[] = {
        {"platform exception, Windows-1250 message",
         [] { throw platform::Exception(cz("Unable to write to /data/Čísla/Settings.ini")); },
         cz("Unable to write to /data/Čísla/Settings.ini")},
        {"standard exception, UTF-8 message", [] { throw std::runtime_error("chyba – ž"); },
         cz("chyba – ž")},
        {"anything else", [] { throw 42; }, cz("Neznámá chyba.")},
    };
    // Each case clicks twice and expects two clicks and two identical messages. The button keeps
    // working after a throw, and an exception of any other type shows a fixed text.
    for (const auto& c : cases) {
        guitest::ScriptedModal modal;
        QPushButton button("throws");
        int clicks = 0;
        QObject::connect(&button, &QPushButton::clicked, platform::handler([&] {
            ++clicks;
            c.thrower();
        }));
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_EQ(clicks, 2) << c.name;
        EXPECT_EQ(modal.messages(), (std::vector<Text>{c.shown, c.shown})) << c.name;
    }
}

TEST_F(ApplicationObject, NotifyShowsWhatEscapesAnEventHandlerOfAnObject) {
    struct Thrower : QObject {
        bool event(QEvent* event) override {
            if (event->type() == QEvent::User) {
                throw platform::Exception("from an event");
            }
            return QObject::event(event);
        }
    } thrower;
    guitest::ScriptedModal modal;
    QEvent event(QEvent::User);
    // sendEvent returns false because the throw stopped event() from returning. The posted copy is
    // delivered inside ProcessMessages and its message is shown as well.
    EXPECT_FALSE(QCoreApplication::sendEvent(&thrower, &event));
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    application().ProcessMessages();
    EXPECT_EQ(modal.messages(), (std::vector<Text>{"from an event", "from an event"}));
}

TEST_F(ApplicationObject, TheTitleIsTheExecutableName) {
    // The title is the test executable's name.
    EXPECT_EQ(application().Title(), "gui_platform");
}

} // namespace
