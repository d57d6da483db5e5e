// The program-wide posting filter as the configuration file and the filter
// preset files keep it: its fields and defaults, its place in the
// configuration file by version, and the preset files (".FLT" in the record
// filter folder, one "name=value" line per property, CR LF, code page 866
// while conversion is on). The journal's test of a transaction against the
// filter joins with the journal.
#pragma once

#include <cstdint>

#include "core/day_number.h"
#include "core/short_str.h"
#include "core/stream_base.h"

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

  // Every field but the preset name back to its default; the period from
  // the working date and the reporting period.
  void Reset();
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

  // The configuration-file form of the version index: from 7 the record
  // filter folder setting and the preset name; older versions the filter's
  // own fields. False on a failed read (nothing changed then).
  bool LoadFromStream(TBaseStream& stream, int version);
  // The version 7 form.
  bool StoreToStream(TBaseStream& stream) const;

  // The preset file: every property but the on bit. A missing, oversized
  // or unreadable file loads nothing (false): a line too long or a value
  // that does not read stops the reading; unknown names are skipped.
  bool LoadPresetFile(const ShortStr& path);
  bool LoadPresetText(std::string_view content);
  bool SavePresetFile(const ShortStr& path) const;
};

// A preset name as the setting keeps it: its name part unless absolute.
ShortStr PresetNameToKeep(const ShortStr& name);
// The name with ".FLT" added when it has none ("*.FLT" for an empty name),
// in the record filter folder unless absolute.
void FilterPresetPath(const ShortStr& name, ShortStr& out);
// The first "NONAMEn.FLT" (n from 0 to 99) with no "NONAMEn.*" in the
// filter folder; "NONAME0.FLT" when all are taken.
ShortStr FreeFilterPresetName();
