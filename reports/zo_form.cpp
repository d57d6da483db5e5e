// Journal-order form entries, their list and their stream form.
#include "reports/zo_form.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "core/option_blocks.h"
#include "core/res_text.h"
#include "core/stored_file_header.h"
#include "core/stream_oem.h"

// Keeps journal-order form entries in memory and carries them to and from a stream. An entry comes
// from CreateNew with the defaults of its kind or from Load. Insert then takes ownership and
// places it by name. Load and Store go through the same fields in the same order, so a change to
// one needs the same change in the other. LoadZOFormFile checks what it has read before an entry
// joins the list. ZOFormToViewParams turns an entry into the options record that opens a record
// window.
TZOFormList ZOFormList;
// The pointers are null until the shell sets them, so a caller tests the one it needs first.
TZOFormShellHooks ZOFormShellHooks;

namespace {

struct TKindTexts {
  uint16_t DefaultName;
  uint16_t KindName;
  uint16_t Options;
};

// The row number is the form kind, so the order of the rows must not change. The options of kind
// 3, 0x102F, are the boxes 0x2F plus the no-breakdown bit 0x1000.
constexpr TKindTexts kKinds[kZOFormKindCount] = {
    {14531, 14516, 0x000C}, {14532, 14517, 0x0003}, {14535, 14519, 0x0067}, {14536, 14518, 0x102F},
    {14485, 14520, 0x1043}, {14491, 14491, 0},      {15117, 15118, 0},
};

// "Ж.-О. Формы" in code page 1251.
constexpr const char* kZOFormFileKind = "\xC6.-\xCE. \xD4\xEE\xF0\xEC\xFB";

constexpr int16_t kNewEntryLevel = 2;
constexpr uint8_t kNewEntryPeriodKind = 4;
constexpr uint8_t kKindWithoutName = 5;

// Version 4 texts are taken as they stand; those of another version are converted from the OEM
// code page.
bool ReadText(TBaseStream& stream, ShortStr& text, int version) {
  return version == kZOFormAnsiVersion ? stream.ReadShort(text) : ReadShortOem(stream, text);
}

bool WriteText(TBaseStream& stream, const ShortStr& text) {
  // The writer gets the raw bytes of a copy, so the entry's own text stays as it is whatever is
  // done to them.
  ShortStr copy = text;
  return WriteHeapStrOem(stream, copy.Raw());
}

// Names compare byte by byte, as unsigned characters.
bool NameBefore(const ShortStr& a, const ShortStr& b) {
  // The characters start after the length byte. Unsigned bytes put 0xC6 (198) after "Z" (90); as a
  // signed char it would be -58 and come first.
  const uint8_t* x = a.Raw() + 1;
  const uint8_t* y = b.Raw() + 1;
  return std::lexicographical_compare(x, x + a.Length(), y, y + b.Length());
}

}  // namespace

uint16_t ZOFormDefaultOptions(int kind) { return kind >= 0 && kind < kZOFormKindCount ? kKinds[kind].Options : 0; }
uint16_t ZOFormDefaultNameId(int kind) { return kind >= 0 && kind < kZOFormKindCount ? kKinds[kind].DefaultName : 0; }
uint16_t ZOFormKindNameId(int kind) { return kind >= 0 && kind < kZOFormKindCount ? kKinds[kind].KindName : 0; }

ShortStr ZOFormKindName(int kind) {
  uint16_t id = ZOFormKindNameId(kind);
  // Id 0 means there is no such kind, and the name is then empty.
  return id ? LoadResString(id) : ShortStr();
}

ShortStr ZOFormPeriodKindName(int periodKind) {
  // The text ids run without a gap from 15440 to 15447 for the kinds 0 to 7.
  if (periodKind < 0 || periodKind >= kZOFormPeriodKinds) return {};
  return LoadResString(uint16_t(kTextFirstZOPeriodKind + periodKind));
}

ShortStr ZOFormCaption(const ShortStr& name, const ShortStr& accounts) {
  ShortStr caption = name;
  caption += " (";
  caption += LoadResString(kTextZOFormAccountsWord).View();
  caption += " ";
  caption += accounts.View();
  caption += ")";
  return caption;
}

std::unique_ptr<TZOForm> TZOForm::CreateNew(uint8_t kind) {
  std::unique_ptr<TZOForm> entry(new (std::nothrow) TZOForm());
  if (!entry) return nullptr;
  entry->Kind = kind;
  entry->Level1 = kNewEntryLevel;
  entry->Level2 = kNewEntryLevel;
  entry->PeriodKind = kNewEntryPeriodKind;
  entry->Options = ZOFormDefaultOptions(kind);
  // Kind 5 has a default name id, yet its new entry starts with an empty name. A kind outside the
  // table gets id 0 here and so no name, and its options are 0.
  if (kind != kKindWithoutName && ZOFormDefaultNameId(kind)) entry->Name = LoadResString(ZOFormDefaultNameId(kind));
  return entry;
}

std::unique_ptr<TZOForm> TZOForm::Load(TBaseStream& stream, int version) {
  std::unique_ptr<TZOForm> entry(new (std::nothrow) TZOForm());
  if (!entry) return nullptr;
  // The two counted texts come before the fixed block because their lengths vary. The block is 2 +
  // 2 + 2 + 1 + 1 + 32 = 40 bytes.
  if (!ReadText(stream, entry->Name, version) || !ReadText(stream, entry->Accounts, version)) return nullptr;
  entry->Options = stream.ReadWord();
  entry->Level1 = stream.ReadInt16();
  entry->Level2 = stream.ReadInt16();
  entry->Kind = stream.ReadByte();
  entry->PeriodKind = stream.ReadByte();
  stream.Read(entry->Reserved, kZOFormReservedSize);
  // The status is tested after the whole block, so a failed read drops the entry instead of
  // returning it half filled.
  if (stream.Status != StreamOk) return nullptr;
  return entry;
}

bool TZOForm::Store(TBaseStream& stream) const {
  if (!WriteText(stream, Name) || !WriteText(stream, Accounts)) return false;
  stream.WriteWord(Options);
  stream.WriteInt16(Level1);
  stream.WriteInt16(Level2);
  stream.WriteByte(Kind);
  stream.WriteByte(PeriodKind);
  // The reserved bytes go back as Load found them, so loading and storing does not lose them.
  stream.Write(Reserved, kZOFormReservedSize);
  return stream.Status == StreamOk;
}

void ZOFormToViewParams(const TZOForm* entry, TRecordWindowOptions& params, DayNumber periodStart, DayNumber periodEnd,
                        uint8_t nameColumn) {
  // Clearing comes before the nil test, so a nil entry gives a zero record and not the caller's
  // old values.
  params = TRecordWindowOptions{};
  if (!entry) return;
  SetCountedText(params.Title, entry->Name.View());
  SetCountedText(params.Accounts, entry->Accounts.View());
  params.PeriodStart = periodStart;
  params.PeriodEnd = periodEnd;
  params.Flags = entry->Options;
  // The record counts levels from 0 and the entry from 1: a new entry's level 2 becomes 1.
  params.ColumnLevel = uint16_t(entry->Level1 - 1);
  params.RowLevel = uint16_t(entry->Level2 - 1);
  params.Kind = entry->Kind;
  params.PeriodStep = entry->PeriodKind;
  params.NameColumn = uint8_t(nameColumn & 0x03);
}

void ZOFormToShellViewParams(const TZOForm* entry, TRecordWindowOptions& params) {
  // Without the hook both ends of the period stay 0.
  DayNumber start = 0, end = 0;
  if (ZOFormShellHooks.WorkingPeriod) ZOFormShellHooks.WorkingPeriod(start, end);
  ZOFormToViewParams(entry, params, start, end, uint8_t(FirstOptionsWord() & kFirstNameColumnMask));
}

// ---------------------------------------------------------------- list --

TZOForm* TZOFormList::At(int index) const {
  return index >= 0 && index < Count() ? items_[size_t(index)].get() : nullptr;
}

int TZOFormList::Insert(std::unique_ptr<TZOForm> entry) {
  if (!entry) return -1;
  // The lower bound is the first entry whose name is not less than the new one. With "A", "B", "B"
  // in the list, another "B" takes index 1, and the entries from there on move up by one.
  auto place = std::lower_bound(items_.begin(), items_.end(), entry->Name,
                                [](const auto& item, const ShortStr& name) { return NameBefore(item->Name, name); });
  // The index is taken before the insertion, which makes the iterator invalid.
  int index = int(place - items_.begin());
  items_.insert(place, std::move(entry));
  return index;
}

void TZOFormList::Remove(int index) {
  if (index >= 0 && index < Count()) items_.erase(items_.begin() + index);
}

bool TZOFormList::Store(TBaseStream& stream) const {
  // The count field has 16 bits, so at most 65535 entries are written and the number written
  // always agrees with the field.
  const size_t count = std::min<size_t>(items_.size(), 0xFFFF);
  stream.WriteWord(uint16_t(count));
  for (size_t i = 0; i < count; ++i)
    if (!items_[i]->Store(stream)) return false;
  return stream.Status == StreamOk;
}

bool StoreZOFormFile(TBaseStream& stream, const TZOFormList& list) {
  ShortStr header;
  FileHeaderLine(kZOFormFileVersion, ShortStr(kZOFormFileKind), header);
  return stream.WriteShort(header) && list.Store(stream);
}

namespace {

// An entry of the file as the dialogs make them: a shifted or garbled read
// shows as a text too long or holding control characters, or as a kind or
// breakdown no form has.
bool PlausibleFileEntry(const TZOForm& entry) {
  auto plainText = [](const ShortStr& text, int limit) {
    const std::string_view view = text.View();
    // The cast matters for Cyrillic text: a byte from 0x80 up would be negative as a signed char
    // and would pass for a control character.
    return int(view.size()) <= limit &&
           std::none_of(view.begin(), view.end(), [](char c) { return static_cast<uint8_t>(c) < 0x20; });
  };
  return plainText(entry.Name, kZOFormNameMax) && plainText(entry.Accounts, kZOFormAccountsMax) &&
         entry.Kind < kZOFormKindCount && entry.PeriodKind < kZOFormPeriodKinds;
}

}  // namespace

bool LoadZOFormFile(TBaseStream& stream, TZOFormList& list, int* keptBeforeDamage) {
  // Set at once, so that a header or count that cannot be read reports 0 entries kept.
  if (keptBeforeDamage) *keptBeforeDamage = 0;
  int version = 0;
  if (!ReadHeaderIndex(stream, ShortStr(kZOFormFileKind), kZOFormAnsiVersion, kZOFormFileVersion, version))
    return false;
  const uint16_t count = stream.ReadWord();
  if (stream.Status != StreamOk) return false;
  // Every entry takes at least 42 bytes, so a false count ends at the end
  // of the data. The entries read before a damaged one are kept; nothing
  // after it is trusted.
  uint16_t read = 0;
  for (; read < count; ++read) {
    std::unique_ptr<TZOForm> entry = TZOForm::Load(stream, version);
    // Leaving the loop here keeps the damaged entry out of the count. If the fourth of ten entries
    // is bad, three stay in the list, keptBeforeDamage is 3 and the result is false.
    if (!entry || !PlausibleFileEntry(*entry)) break;
    // The list is not cleared first, so entries already in it remain beside those of the file.
    list.Insert(std::move(entry));
  }
  if (keptBeforeDamage) *keptBeforeDamage = read;
  return read == count;
}
