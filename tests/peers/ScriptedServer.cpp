/*
 * Binds a listener on a loopback address and runs one thread that polls it in 20 ms slices, and
 * for each accepted connection builds a ScriptedSession and runs the script on it to its end
 * before accepting the next. Sessions share the server's stopping_ flag, which cuts every bounded
 * wait short. They report through record(), which takes the mutex so that commands() and
 * failures() can copy the lists from the test's thread. A session owns its control socket, at most
 * one data listener and one data connection. Commands come from a buffer of received bytes split
 * at CR LF.
 */
#include "peers/ScriptedServer.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace peers {

namespace {

// The length of every poll and sleep slice, and so the longest a loop runs on before it sees a
// stop.
constexpr int kSliceMs = 20;

// On a refused listen the bound socket is closed before the throw, so the caller gets either a
// listening socket or an exception.
PeerSocket listening(const std::string& address, std::uint16_t& port) {
    PeerSocket listener = boundSocket(address, port);
    if (!listenOn(listener, 4)) {
        closeSocket(listener);
        throw std::runtime_error("the scripted server cannot listen on " + address);
    }
    return listener;
}

} // namespace

ScriptedSession::ScriptedSession(ScriptedServer& server, PeerSocket control, int index)
    : server_(server), control_(control), index_(index) {}

// Closes whichever of the three sockets the script left open; closeSocket skips those already at
// kNoSocket.
ScriptedSession::~ScriptedSession() {
    closeSocket(data_);
    closeSocket(dataListener_);
    closeSocket(control_);
}

bool ScriptedSession::stopping() const {
    return server_.stopping_;
}

// Polls in 20 ms slices so a stop is seen within one slice; gives up after kWaitSeconds (10 s,
// about 500 slices), or at once when the server is stopping.
bool ScriptedSession::waitFor(PeerSocket socket, bool forWriting) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(kWaitSeconds);
    while (!stopping() && std::chrono::steady_clock::now() < deadline) {
        if (waitReady(socket, forWriting, kSliceMs)) {
            return true;
        }
    }
    return false;
}

void ScriptedSession::fail(const std::string& what) {
    server_.record(server_.failures_, "session " + std::to_string(index_) + ": " + what);
}

void ScriptedSession::send(const std::string& bytes) {
    sendAll(control_, bytes);
}

// A positive count advances; kWouldBlock waits for writability and retries; kFailed, or a wait
// that ran out or was cut by the stop, ends the send with the rest unsent and records no failure.
void ScriptedSession::sendAll(PeerSocket socket, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const long n = sendSome(socket, bytes.data() + sent, bytes.size() - sent);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n != kWouldBlock || !waitFor(socket, true)) {
            return; // the client has gone or stopped reading; the test judges what it saw
        }
    }
}

// Takes a whole line from pending_ when there is one, otherwise waits for readability and appends
// up to 1024 more bytes. Bytes after the CR LF stay for the next call: pending_ "USER a\r\nPASS"
// gives "USER a" and keeps "PASS". Every returned line is recorded in commands_. A bare CR LF also
// yields "".
std::string ScriptedSession::command() {
    for (;;) {
        if (const std::size_t end = pending_.find("\r\n"); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 2);
            server_.record(server_.commands_, line);
            return line;
        }
        if (!waitFor(control_)) {
            return {};
        }
        char chunk[1024];
        const long n = receiveSome(control_, chunk, sizeof chunk);
        // 0 is the client's orderly close; kWouldBlock appends nothing and loops back to wait
        // again.
        if (n == 0 || n == kFailed) {
            return {};
        }
        if (n > 0) {
            pending_.append(chunk, static_cast<std::size_t>(n));
        }
    }
}

void ScriptedSession::expect(const std::string& prefix, const std::string& replyLine) {
    const std::string line = command();
    // rfind(prefix, 0) == 0 tests for a prefix; the "" of a timeout or close fails it too, and the
    // reply is sent either way.
    if (line.rfind(prefix, 0) != 0) {
        fail("expected \"" + prefix + "\", got \"" + line + "\"");
    }
    reply(replyLine);
}

void ScriptedSession::logIn() {
    reply("220 Scripted server ready.");
    expect("USER ", "331 Password required.");
    expect("PASS ", "230 Logged in.");
}

void ScriptedSession::answerPassive(const std::string& pasvAddress) {
    const std::uint16_t port = listenForData();
    const std::string passive = command();
    // Only an exact "EPSV" gets the 229 reply; any other command gets the 227 reply naming
    // pasvAddress.
    reply(passive == "EPSV" ? epsvReply(port) : pasvReply(port, pasvAddress));
}

void ScriptedSession::upToStor() {
    logIn();
    expect("TYPE L 8", "200 Binary it is.");
    // The data listener is opened before the SIZE commands are read, so its port is ready for
    // whichever passive command follows.
    const std::uint16_t port = listenForData();
    std::string line = command();
    // Each SIZE gets 550 until another command comes, and that command is answered as the passive
    // one.
    for (; line.rfind("SIZE ", 0) == 0; line = command()) {
        reply("550 No such file."); // every name a delivery asks about is free
    }
    reply(line == "EPSV" ? epsvReply(port) : pasvReply(port));
}

void ScriptedSession::storeWhole(const std::string& storPrefix) {
    expect(storPrefix, "150 Go.");
    acceptData();
    readDataToEnd();
    closeData();
    reply("226 Stored.");
}

std::uint16_t ScriptedSession::listenForData() {
    // Any earlier data listener is closed first, so a session holds at most one.
    closeSocket(dataListener_);
    std::uint16_t port = 0;
    dataListener_ = listening(server_.address_, port);
    return port;
}

std::string ScriptedSession::pasvReply(std::uint16_t port, const std::string& address) const {
    // The port is split into high and low bytes: 50000 gives "195,80", as 195 * 256 + 80 = 50000.
    return "227 Entering Passive Mode (" + address + "," + std::to_string(port / 256) + "," +
           std::to_string(port % 256) + ").";
}

std::string ScriptedSession::epsvReply(std::uint16_t port) const {
    return "229 Entering Extended Passive Mode (|||" + std::to_string(port) + "|)";
}

bool ScriptedSession::acceptData() {
    // A missing listener or a wait that ran out records a failure; a failed accept only returns
    // false.
    if (dataListener_ == kNoSocket || !waitFor(dataListener_)) {
        fail("no data connection came");
        return false;
    }
    data_ = acceptConnection(dataListener_);
    return data_ != kNoSocket;
}

void ScriptedSession::sendData(const std::string& bytes) {
    if (data_ != kNoSocket) {
        sendAll(data_, bytes);
    }
}

// Reads chunks of at most 64 KiB, capped by what is left of `limit`: with a limit of 100000 the
// first read asks 65536, the next at most 34464. kWouldBlock waits again; the end, kFailed, a wait
// that ran out or a closed data socket stop the loop.
std::size_t ScriptedSession::receiveData(std::size_t limit, std::string* kept) {
    std::size_t received = 0;
    char chunk[65536];
    while (received < limit && data_ != kNoSocket && waitFor(data_)) {
        const std::size_t want = std::min(sizeof chunk, limit - received);
        const long n = receiveSome(data_, chunk, want);
        if (n == kWouldBlock) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        received += static_cast<std::size_t>(n);
        if (kept != nullptr) {
            kept->append(chunk, static_cast<std::size_t>(n));
        }
    }
    return received;
}

std::size_t ScriptedSession::readData(std::size_t count) {
    return receiveData(count, nullptr);
}

std::string ScriptedSession::readDataToEnd() {
    std::string bytes;
    // npos as the limit means only the end of the connection, a failure or a timeout stops the
    // reading.
    receiveData(std::string::npos, &bytes);
    return bytes;
}

void ScriptedSession::closeData() {
    closeSocket(data_);
}

void ScriptedSession::serveRest() {
    // The "" of a close, timeout or stop ends the loop without a reply.
    for (std::string line = command(); !line.empty(); line = command()) {
        if (line == "QUIT") {
            reply("221 Bye.");
            return;
        }
        reply("200 Ok.");
    }
}

void ScriptedSession::waitForClose() {
    char chunk[1024];
    // Everything read is discarded; the loop also ends when a wait runs out or the server stops.
    while (waitFor(control_)) {
        const long n = receiveSome(control_, chunk, sizeof chunk);
        if (n == 0 || n == kFailed) {
            return;
        }
    }
}

void ScriptedSession::pause(int milliseconds) {
    // Sleeps in slices so a stop cuts the pause short; it may run up to one slice past the
    // request.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!stopping() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kSliceMs));
    }
}

// listener_ and port_ are set before the thread starts, so run() polls a ready listener and port()
// is valid once the constructor returns.
ScriptedServer::ScriptedServer(const std::string& address, Script script)
    : address_(address), script_(std::move(script)) {
    listener_ = listening(address_, port_);
    thread_ = std::thread([this] { run(); });
}

// Setting stopping_ ends run()'s loop and every session wait within a slice; the join comes before
// closing the listener because run() polls it.
ScriptedServer::~ScriptedServer() {
    stopping_ = true;
    thread_.join();
    closeSocket(listener_);
}

std::string ScriptedServer::hostWithPort() const {
    return peers::hostWithPort(address_, port_);
}

void ScriptedServer::run() {
    while (!stopping_) {
        if (!waitReady(listener_, false, kSliceMs)) {
            continue;
        }
        const PeerSocket control = acceptConnection(listener_);
        if (control == kNoSocket) {
            continue;
        }
        // sessions_ counts accepted connections, the running one included, so the first session
        // has index 0. The session is destroyed at the end of each pass, closing its sockets
        // before the next accept.
        ScriptedSession session(*this, control, sessions_++);
        try {
            script_(session);
        } catch (const std::exception& error) {
            session.fail(std::string("the script threw: ") + error.what());
        }
    }
}

void ScriptedServer::record(std::vector<std::string>& list, const std::string& entry) {
    const std::lock_guard lock(mutex_);
    list.push_back(entry);
}

// Returns a copy taken under the lock, so the test reads a snapshot while the thread may still be
// recording.
std::vector<std::string> ScriptedServer::commands() const {
    const std::lock_guard lock(mutex_);
    return commands_;
}

std::vector<std::string> ScriptedServer::failures() const {
    const std::lock_guard lock(mutex_);
    return failures_;
}

} // namespace peers
