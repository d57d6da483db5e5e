// Seams of the table services for tests without the event service: event ids
// handed out in order from g_nextId (a fixture sets it back to 1) and results
// kept nowhere.
#pragma once

#include <cstdint>

#include "core/short_str.h"

inline std::int32_t g_nextId = 1;

inline std::int32_t NextEventId(const ShortStr&, std::int32_t count)
{
    const std::int32_t id = g_nextId;
    g_nextId += count;
    return id;
}

inline bool KeepResult(const ShortStr&, std::int32_t, std::uint16_t) { return true; }
