// Peers of a Windows test program under wine: started on the Linux side by peer_starter.py,
// through one connection per peer on 127.0.0.1. The peer lives as long as its connection.

#include "peers/PeerProcess.h"

#include <cstdlib>
#include <stdexcept>
#include <winsock2.h>
#include <ws2tcpip.h>

namespace peers {

namespace {

SOCKET socketOf(std::intptr_t process) {
    return static_cast<SOCKET>(process);
}

// The starter's port, from the file whose Linux path SENDER_PEER_STARTER_FILE holds (reached
// through wine's drive Z:, the Linux root).
std::uint16_t starterPort() {
    const char* file = std::getenv("SENDER_PEER_STARTER_FILE");
    const std::string port = file ? fileText(std::string("Z:") + file) : std::string();
    if (port.empty()) {
        throw std::runtime_error("no peer starter: SENDER_PEER_STARTER_FILE must name the file "
                                 "with its port (ctest starts it for the Windows tests)");
    }
    return static_cast<std::uint16_t>(std::stoi(port));
}

void sendLine(SOCKET starter, const std::string& line) {
    const std::string bytes = line + "\n";
    if (::send(starter, bytes.data(), static_cast<int>(bytes.size()), 0) !=
        static_cast<int>(bytes.size())) {
        throw std::runtime_error("the peer starter is gone");
    }
}

// One answer line; "" when the starter did not answer within its receive limit.
std::string answerLine(SOCKET starter) {
    std::string line;
    char byte = 0;
    while (::recv(starter, &byte, 1, 0) == 1 && byte != '\n') {
        line += byte;
    }
    return line;
}

} // namespace

PeerProcess::PeerProcess(const std::vector<std::string>& arguments, const std::string& logPath) {
    WSADATA data{};
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        throw std::runtime_error("Winsock does not start");
    }
    const SOCKET starter = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(starterPort());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Every answer comes within this limit, or the starter is taken for gone.
    const DWORD limitMs = 30'000;
    if (starter == INVALID_SOCKET ||
        ::setsockopt(starter, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limitMs),
                     sizeof limitMs) != 0 ||
        ::connect(starter, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::closesocket(starter);
        ::WSACleanup();
        throw std::runtime_error("the peer starter does not answer on its port");
    }
    process_ = static_cast<std::intptr_t>(starter);
    std::string request = logPath;
    for (const std::string& argument : arguments) {
        request += "\t" + argument;
    }
    sendLine(starter, request);
    if (const std::string answer = answerLine(starter); answer != "started") {
        stop();
        throw std::runtime_error("cannot start " + arguments.front() + ": " + answer);
    }
}

bool PeerProcess::running() {
    if (process_ < 0) {
        return false;
    }
    sendLine(socketOf(process_), "running?");
    const std::string answer = answerLine(socketOf(process_));
    if (answer == "yes") {
        return true;
    }
    exitStatus_ = answer.rfind("ended ", 0) == 0 ? std::atoi(answer.c_str() + 6) : -1;
    stop();
    return false;
}

testsupport::TempFolder peerFolder() {
    return testsupport::TempFolder("Z:\\tmp"); // wine's drive Z: is the Linux root
}

void PeerProcess::stop() {
    if (process_ < 0) {
        return;
    }
    // The starter ends the process group and says so; a connection closed without that ends it
    // too, only later.
    const SOCKET starter = socketOf(process_);
    if (::send(starter, "stop\n", 5, 0) == 5) {
        answerLine(starter);
    }
    ::closesocket(starter);
    ::WSACleanup();
    process_ = -1;
}

} // namespace peers
