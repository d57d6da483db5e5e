// The posting filter record: which transactions and postings the journal,
// the statements and the turnovers show. Its masks, period, number and sum
// bounds and flags; the shell keeps it in the configuration file and the
// preset files (app/posting_filter.h), the journal tests transactions
// against it and turns it into SQL.
#pragma once

#include <cstdint>

#include "core/day_number.h"
#include "core/short_str.h"

// Flag bits: on; active where statements and turnovers ask; masks ignore
// case; invert the result; period on.
inline constexpr uint8_t kFilterOn = 0x01;
inline constexpr uint8_t kFilterActive = 0x02;
inline constexpr uint8_t kFilterIgnoreCase = 0x08;
inline constexpr uint8_t kFilterInvert = 0x10;
inline constexpr uint8_t kFilterPeriodOn = 0x20;

inline constexpr int64_t kFilterSumFromDefault = -9200000000000000000LL;
inline constexpr int64_t kFilterSumToDefault = 9200000000000000000LL;

// The filter's masks by position (the configuration file's order).
enum TFilterMask : int {
  kMaskDate = 0,
  kMaskComment = 1,
  kMaskDocument = 2,
  kMaskDebit = 3,
  kMaskCredit = 4,
  kMaskWorkPlace = 5,
  kMaskEitherSide = 6,
};

struct TPostingFilter {
  DayNumber PeriodFirst = kNoDate;
  DayNumber PeriodLast = kNoDate;  // inclusive
  ShortStr DateMask{"*"};
  ShortStr ContentMask{"*"};
  ShortStr DocumentMask{"*"};
  ShortStr DebitMask{"*"};
  ShortStr CreditMask{"*"};
  ShortStr WorkPlaceMask{"*"};
  ShortStr AccountMask{"*"};
  int32_t NumberFrom = INT32_MIN;
  int32_t NumberTo = INT32_MAX;
  int64_t SumFrom = kFilterSumFromDefault;  // hundredths
  int64_t SumTo = kFilterSumToDefault;
  uint8_t Flags = 0;
  uint8_t PostingState = 0;  // 0 any, 1 to 5 by the marks of the postings
  // The current preset: a name in the filter folder or an absolute path.
  ShortStr PresetFile;
  int LoadedVersion = -1;

  ShortStr& Mask(int position) {  // a TFilterMask
    switch (position) {
      case kMaskDate: return DateMask;
      case kMaskComment: return ContentMask;
      case kMaskDocument: return DocumentMask;
      case kMaskDebit: return DebitMask;
      case kMaskCredit: return CreditMask;
      case kMaskWorkPlace: return WorkPlaceMask;
      default: return AccountMask;
    }
  }
  const ShortStr& Mask(int position) const { return const_cast<TPostingFilter*>(this)->Mask(position); }
  bool IsOn() const { return (Flags & kFilterOn) != 0; }
  bool IsSwitchedOn() const { return (Flags & (kFilterOn | kFilterActive)) == (kFilterOn | kFilterActive); }
  void SwitchOn() { Flags |= kFilterOn | kFilterActive; }
};
