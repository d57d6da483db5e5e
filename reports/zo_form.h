// Journal-order forms: named definitions of a record window (its kind,
// accounts, option bits, period breakdown and two account-code levels), the
// program-wide list of them kept in "LV.ZOF", their stream form and their
// conversion into the options record that opens a record window.
//
// Stream form of one entry (the configuration file carries the five default
// entries the same way):
//   Name      counted text, code page 866 (1251 in version 4)
//   Accounts  counted text, code page 866 (1251 in version 4)
//   block     40 bytes, byte for byte:
//             Options (16), Level1 (16), Level2 (16), Kind (8),
//             PeriodKind (8), 32 reserved bytes
// A damaged stream fails the entry; nothing half-read is kept.
//
// "LV.ZOF": the header line of the kind "Ж.-О. Формы" (core/stored_file_
// header.h), version index 5 written, 4 also read (texts in 1251), then a
// 16-bit count and the entries.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "accounting/record_window_options.h"
#include "core/day_number.h"
#include "core/short_str.h"
#include "core/stream_base.h"

// Kinds 0 to 6; kinds 0 to 4 have record windows.
inline constexpr int kZOFormKindCount = 7;
inline constexpr int kZOFormWindowKinds = 5;
inline constexpr int kZOFormNameMax = 60;
inline constexpr int kZOFormAccountsMax = 127;
inline constexpr int kZOFormReservedSize = 32;
inline constexpr int kZOFormBlockSize = 40;
// Stream version whose texts are in code page 1251.
inline constexpr int kZOFormAnsiVersion = 4;
inline constexpr int kZOFormPeriodKinds = 8;

// Option bits the dialogs edit: eight check boxes and the breakdown choice.
inline constexpr uint16_t kZOFormBoxBits = 0x00FF;
inline constexpr uint16_t kZOFormNoBreakdown = 0x1000;

// Texts of the forms (locale module).
inline constexpr uint16_t kTextZOFormAccountsWord = 14534;
inline constexpr uint16_t kTextFirstZOPeriodKind = 15440;

class TZOForm {
 public:
  ShortStr Name;
  ShortStr Accounts;
  uint16_t Options = 0;
  int16_t Level1 = 0;
  int16_t Level2 = 0;
  uint8_t Kind = 0;
  uint8_t PeriodKind = 0;
  uint8_t Reserved[kZOFormReservedSize] = {};

  // A new entry of the kind with its default name and options; levels 2,
  // breakdown by ten-day periods.
  static std::unique_ptr<TZOForm> CreateNew(uint8_t kind);
  // Nil when the stream does not hold a whole entry.
  static std::unique_ptr<TZOForm> Load(TBaseStream& stream, int version);
  bool Store(TBaseStream& stream) const;

  bool operator==(const TZOForm&) const = default;
};

uint16_t ZOFormDefaultOptions(int kind);
// The text ids of a kind's default entry name and of its name in lists; 0
// for no kind.
uint16_t ZOFormDefaultNameId(int kind);
uint16_t ZOFormKindNameId(int kind);
ShortStr ZOFormKindName(int kind);
ShortStr ZOFormPeriodKindName(int periodKind);
// name " (" the accounts word " " accounts ")".
ShortStr ZOFormCaption(const ShortStr& name, const ShortStr& accounts);

// Fills what an entry decides of a record window's options; every other
// byte is zero, and a nil entry leaves the whole record zero.
void ZOFormToViewParams(const TZOForm* entry, TRecordWindowOptions& params, DayNumber periodStart, DayNumber periodEnd,
                        uint8_t nameColumn);

// The program's list of forms, in the order of their names (compared byte
// by byte, equal names allowed; a new entry goes before its equals). A
// change through the dialogs sets Modified, and only then is "LV.ZOF"
// written again.
class TZOFormList {
 public:
  int Count() const { return int(items_.size()); }
  TZOForm* At(int index) const;
  // The index the entry took.
  int Insert(std::unique_ptr<TZOForm> entry);
  void Remove(int index);
  void Clear() { items_.clear(); }
  bool Store(TBaseStream& stream) const;

  bool Modified = false;

 private:
  std::vector<std::unique_ptr<TZOForm>> items_;
};

extern TZOFormList ZOFormList;

inline constexpr int kZOFormFileVersion = 5;
bool StoreZOFormFile(TBaseStream& stream, const TZOFormList& list);
// Adds the file's entries to the list; true when the whole file read. At a
// damaged entry (cut, or not as the dialogs make one) the reading stops:
// the entries before it stay in the list (their count in keptBeforeDamage),
// nothing after it is taken. A file whose header or count does not read
// adds nothing.
bool LoadZOFormFile(TBaseStream& stream, TZOFormList& list, int* keptBeforeDamage = nullptr);

// The working period the record windows start with; the shell sets it.
// (Their name column option is the first options word's, bits 0-1.)
struct TZOFormShellHooks {
  void (*WorkingPeriod)(DayNumber& start, DayNumber& end) = nullptr;  // end exclusive
  // The default form of a record window kind (0 to 4), kept by the shell.
  TZOForm* (*DefaultForm)(int kind) = nullptr;
};
extern TZOFormShellHooks ZOFormShellHooks;

// ZOFormToViewParams with the shell's working period and option.
void ZOFormToShellViewParams(const TZOForm* entry, TRecordWindowOptions& params);
