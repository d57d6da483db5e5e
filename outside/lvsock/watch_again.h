// How often a client whose watch the server refused (its watch places full)
// asks for one again, before a lock it takes: so that its locks end with it
// once it can be watched, yet not at every lock, as a server that never
// answers a watch (an older one) would hold each lock for the whole wait.
#pragma once

#include <cstdint>

namespace lvsock {

inline constexpr uint32_t kWatchAgainMs = 30000;

}  // namespace lvsock
