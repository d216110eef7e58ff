/*
 * Holds the fault switch's state: call counts for each operation and the rules a test added, in
 * one function-local static. A FileFaults constructor resets that state and sets faults::armed,
 * its destructor clears both, and its methods append rules. countCall, reached only while armed,
 * counts the call first and then returns the first matching rule's Injected, or the default that
 * lets the call go ahead.
 */
#include "platform/FileFaults.h"

#include <array>
#include <stdexcept>
#include <vector>

namespace platform {
namespace {

struct Rule {
    FileOperation operation;
    int call;
    bool andLater;
    faults::Injected injected;
};

struct Switch {
    // Indexed by the enum's value, so kFileOperationCount must equal the number of operations.
    std::array<int, kFileOperationCount> calls{};
    std::vector<Rule> rules;
};

Switch& theSwitch() {
    static Switch state;
    return state;
}

std::size_t indexOf(FileOperation operation) {
    return static_cast<std::size_t>(operation);
}

void addRule(const Rule& rule) {
    // Counts start at 1, so a rule for call 0 could never match.
    if (rule.call < 1) {
        throw std::invalid_argument("the first call of an operation is call 1");
    }
    theSwitch().rules.push_back(rule);
}

} // namespace

namespace faults {

bool armed = false;

Injected countCall(FileOperation operation) {
    Switch& state = theSwitch();
    const int call = ++state.calls[indexOf(operation)];
    // The rule added first wins: after failFrom(Write, 2) and fail(Write, 3, ENOSPC), call 3 gets
    // failFrom's error.
    for (const Rule& rule : state.rules) {
        if (rule.operation == operation &&
            (rule.call == call || (rule.andLater && call > rule.call))) {
            return rule.injected;
        }
    }
    return {};
}

} // namespace faults

const char* fileOperationName(FileOperation operation) {
    // These names are in the enum's order.
    static constexpr std::array<const char*, kFileOperationCount> kNames = {
        "Open", "Read",   "Write",  "Seek", "Truncate",
        "Sync", "Rename", "Delete", "Copy", "CreateFolder"};
    return kNames[indexOf(operation)];
}

FileFaults::FileFaults() {
    if (faults::armed) {
        // This throws before touching the state, so the armed switch stays as it is.
        throw std::logic_error("one FileFaults at a time");
    }
    theSwitch() = {};
    faults::armed = true;
}

FileFaults::~FileFaults() {
    faults::armed = false;
    theSwitch() = {};
}

void FileFaults::fail(FileOperation operation, int call, int error) {
    // A byte limit of 0 lets a failing read or write move nothing; shortRead instead uses error 0,
    // so its call goes ahead capped at `bytes`.
    addRule({operation, call, false, {error, 0}});
}

void FileFaults::failFrom(FileOperation operation, int call, int error) {
    addRule({operation, call, true, {error, 0}});
}

void FileFaults::shortRead(int call, std::size_t bytes) {
    addRule({FileOperation::Read, call, false, {0, bytes}});
}

void FileFaults::shortWrite(int call, std::size_t bytes, int error) {
    addRule({FileOperation::Write, call, false, {error, bytes}});
}

int FileFaults::calls(FileOperation operation) const {
    return theSwitch().calls[indexOf(operation)];
}

} // namespace platform
