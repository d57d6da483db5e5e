// The command of the journal, the chart of accounts and the requisite and
// definition lists that takes over the other work places' changes at once.
#pragma once

#include <cstdint>

inline constexpr std::uint16_t cmSharedDataRefresh = 50011;
inline constexpr std::uint16_t kTextRefreshHint = 14895;
// The program command the views post for it.
inline constexpr std::uint32_t kAppRefreshSharedData = 193;
