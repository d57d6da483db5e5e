// TRecordWindowOptions: the 255-byte record that opens a record window and
// that the window keeps as its settings. Texts are ShortStr layouts (length
// byte, characters); bytes not named are zero.
//
//   offset width field
//   0      61    title, at most 60 characters
//   61     128   account text, at most 127: codes and masks joined by ";"
//   189    2     period start
//   191    2     period end (exclusive)
//   193    2     flags
//   195    2     column level, counted from 0
//   197    2     row level, counted from 0
//   199    1     kind 0 to 4
//   200    1     period step (0 none: rows are transactions)
//   201    1     name column option
//   202    51    second code, at most 50 characters
//   253    1     restore the posting filter when the window closes
//   254    1     keep on refresh (50010 does not reload)
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/day_number.h"

inline constexpr int kRecordWindowTitleMax = 60;
inline constexpr int kRecordWindowAccountsMax = 127;
inline constexpr int kRecordWindowSecondCodeMax = 50;

#pragma pack(push, 1)
struct TRecordWindowOptions {
  uint8_t Title[kRecordWindowTitleMax + 1] = {};
  uint8_t Accounts[kRecordWindowAccountsMax + 1] = {};
  DayNumber PeriodStart = 0;
  DayNumber PeriodEnd = 0;
  uint16_t Flags = 0;
  uint16_t ColumnLevel = 0;
  uint16_t RowLevel = 0;
  uint8_t Kind = 0;
  uint8_t PeriodStep = 0;
  uint8_t NameColumn = 0;
  uint8_t SecondCode[kRecordWindowSecondCodeMax + 1] = {};
  uint8_t RestoreFilter = 0;
  uint8_t KeepOnRefresh = 0;
};
#pragma pack(pop)
static_assert(sizeof(TRecordWindowOptions) == 255);

// Stores text as a counted text in a field of max characters, cut to fit.
template <size_t N>
void SetCountedText(uint8_t (&field)[N], std::string_view text) {
  size_t length = text.size() < N - 1 ? text.size() : N - 1;
  std::memset(field, 0, N);
  field[0] = uint8_t(length);
  std::memcpy(field + 1, text.data(), length);
}

template <size_t N>
std::string_view CountedText(const uint8_t (&field)[N]) {
  size_t length = field[0] < N - 1 ? field[0] : N - 1;
  return {reinterpret_cast<const char*>(field + 1), length};
}
