// What a peer's process is on every system: stopped when it goes; its log read whole.

#include "peers/PeerProcess.h"

#include <fstream>
#include <iterator>

namespace peers {

PeerProcess::~PeerProcess() {
    stop();
}

std::string fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace peers
