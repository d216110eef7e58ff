#pragma once
// An FTP server that misbehaves on purpose, inside the test process: it listens on a loopback
// address and runs a script (a function of the test) on a thread of its own for every
// connection it accepts, one after the other. The script speaks the protocol by hand through a
// ScriptedSession, so a test can send any reply at any moment, hold back a reply, cut a data
// connection or stop reading it.
//
// Every wait of a session is bounded (kWaitSeconds) and ends early when the server stops. What
// did not go as the script expected is recorded in failures(); the destructor stops the thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "peers/LoopbackSockets.h"

namespace peers {

class ScriptedServer;

class ScriptedSession {
public:
    static constexpr double kWaitSeconds = 10.0;

    // Sends bytes as they are.
    void send(const std::string& bytes);
    // Sends one reply line and its CR LF.
    void reply(const std::string& line) { send(line + "\r\n"); }

    // The next command line without its line end; "" when the client closed the connection or
    // none came in time.
    std::string command();
    // Reads a command, records a failure when it does not begin with `prefix`, then replies.
    void expect(const std::string& prefix, const std::string& replyLine);
    // Greeting and log-in with any user and password: 220, USER → 331, PASS → 230.
    void logIn();

    // Opens a data listener on the server's address; returns its port (for a PASV or EPSV
    // reply that the script writes itself).
    std::uint16_t listenForData();
    // The usual answers: "227 ... (127,0,0,1,p1,p2)." or "229 ... (|||port|)".
    std::string pasvReply(std::uint16_t port, const std::string& address = "127,0,0,1") const;
    std::string epsvReply(std::uint16_t port) const;
    // Opens a data listener and answers the client's next command, PASV or EPSV, with it; the
    // PASV reply names `pasvAddress`.
    void answerPassive(const std::string& pasvAddress = "127,0,0,1");
    // What every upload begins with: log-in, "TYPE L 8" accepted, every SIZE before the passive
    // command answered 550 (the names a delivery asks about are free), and the passive command
    // answered; the STOR is the script's.
    void upToStor();
    // A whole upload taken: the STOR (beginning with `storPrefix`) answered 150, every byte read,
    // the data connection closed and "226 Stored." sent.
    void storeWhole(const std::string& storPrefix = "STOR ");
    // Takes the client's data connection (bounded).
    bool acceptData();
    // Sends bytes on the data connection, which a client that uploads does not expect.
    void sendData(const std::string& bytes);
    // Reads from the data connection until `count` bytes came or it ended; how many came.
    std::size_t readData(std::size_t count);
    // Reads until the client ends the data connection; all the bytes.
    std::string readDataToEnd();
    // Closes the data connection; bytes left unread make the close a reset.
    void closeData();

    // Answers the client's further commands, QUIT with 221 and anything else with 200, until it
    // quits or leaves.
    void serveRest();
    // Waits until the client closes the control connection or the server stops (bounded); reads
    // and answers nothing.
    void waitForClose();
    void pause(int milliseconds);
    bool stopping() const;

    int index() const { return index_; } // 0 for the first connection

private:
    friend class ScriptedServer;
    ScriptedSession(ScriptedServer& server, PeerSocket control, int index);
    ~ScriptedSession();
    // Waits until `socket` is readable, or writable with `forWriting` (bounded; ends when the
    // server stops).
    bool waitFor(PeerSocket socket, bool forWriting = false);
    // Sends all of `bytes` as the socket takes them; stops when the peer has gone or stopped
    // reading.
    void sendAll(PeerSocket socket, const std::string& bytes);
    // Receives data until `limit` bytes came or the connection ended; appends them to `kept`
    // unless it is null. How many came.
    std::size_t receiveData(std::size_t limit, std::string* kept);
    void fail(const std::string& what);

    ScriptedServer& server_;
    PeerSocket control_;
    int index_;
    PeerSocket dataListener_ = kNoSocket;
    PeerSocket data_ = kNoSocket;
    std::string pending_;
};

class ScriptedServer {
public:
    using Script = std::function<void(ScriptedSession&)>;

    // Listens on `address` ("127.0.0.1" or "::1") and a free port.
    ScriptedServer(const std::string& address, Script script);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    std::uint16_t port() const { return port_; }
    // "127.0.0.1:port" or "[::1]:port", as the client's Host takes it.
    std::string hostWithPort() const;

    int sessions() const { return sessions_; }
    std::vector<std::string> commands() const;
    std::vector<std::string> failures() const;

private:
    friend class ScriptedSession;
    void run();
    void record(std::vector<std::string>& list, const std::string& entry);

    std::string address_;
    Script script_;
    PeerSocket listener_ = kNoSocket;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> sessions_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> commands_;
    std::vector<std::string> failures_;
    std::thread thread_;
};

} // namespace peers
