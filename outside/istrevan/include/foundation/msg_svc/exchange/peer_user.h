#pragma once

#include <optional>
#include <string>

namespace foundation::msg_svc::exchange {

// Why the process at the other end of a connected Unix-domain socket may not speak to this one: it runs as a
// user other than this process's effective user and root, or its user cannot be told. Nothing when it may.
std::optional<std::string> foreignPeer(int descriptor);

}  // namespace foundation::msg_svc::exchange
