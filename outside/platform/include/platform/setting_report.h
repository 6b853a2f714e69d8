#pragma once

#include <string_view>

namespace platform {

// Says on standard error, once per process, variable and value, that the variable's value was refused and
// why: "refused NAME=VALUE: why".
void reportRefusedSetting(std::string_view name, std::string_view value, std::string_view why);

}  // namespace platform
