/*
 * Reads the peer's credentials through SO_PEERCRED. The peer is accepted when its uid is this
 * process's effective uid or root; otherwise the result names both uids, or explains why the
 * peer's user could not be read.
 */
#include "foundation/msg_svc/exchange/peer_user.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace foundation::msg_svc::exchange {

std::optional<std::string> foreignPeer(int descriptor) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return std::string("the peer's user cannot be told: ") + std::strerror(errno);
    if (peer.uid == ::geteuid() || peer.uid == 0) return std::nullopt;
    return "the peer runs as user " + std::to_string(peer.uid) + ", not as " + std::to_string(::geteuid());
}

}  // namespace foundation::msg_svc::exchange
