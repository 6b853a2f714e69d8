/*
 * Holds a hash of the machine's identity, computed once from the first machine-id file that has a
 * non-empty first line, else from the host name.
 */
#include "ravo/PlatformInfo.h"

#include <fstream>

#include <unistd.h>

#include "text_hash/hash_hex.h"

namespace ravo {
namespace {

std::string firstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The installation's machine id; the host name where there is none.
std::string machineId() {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::string id = firstLine(path);
        if (!id.empty()) return id;
    }
    char host[256] = {};
    // Passing one byte less than the buffer keeps its last byte zero, so host stays terminated
    // even when the name is cut.
    gethostname(host, sizeof host - 1);
    return host;
}

}  // namespace

// Only the hex hash of the id is kept, never the raw id.
PlatformInfo::PlatformInfo() : machineHash_(text_hash::hashHex(machineId())) {}

const PlatformInfo& PlatformInfo::getInstance() {
    static const auto* instance = new PlatformInfo;
    return *instance;
}

}  // namespace ravo
