/*
 * Copies the program's live options into the sub-records of one settings record and stores edited
 * sub-records back. Each Transfer function works in both directions, chosen by fill: filling reads
 * the options, while storing also applies, saves or announces the new values. Several of them
 * share the same option words, so a store changes its own bits and leaves its neighbours' alone.
 * Plain option bits go through tables of bit links; folders go through a table that points at the
 * live settings or at local copies of them. Notices leave through PostSettingsNotice once the
 * values they concern are stored.
 */
#include "app/settings_record.h"

#include <algorithm>
#include <cstring>

#include "accounting/journal_table.h"
#include "accounting/program_tables.h"
#include "app/accounting_app.h"
#include "app/data_folders.h"
#include "app/main_menu.h"
#include "app/main_window.h"
#include "app/recent_lists.h"
#include "app/settings_effects.h"
#include "app/shell_options.h"
#include "blanks/list/blank_list_cache.h"
#include "core/app_ini.h"
#include "core/date_text.h"
#include "core/message_box.h"
#include "core/process_utils.h"
#include "core/res_text.h"
#include "core/std_fonts.h"
#include "db/database_services.h"
#include "db/engine/bde_engine.h"
#include "db/events/server_client.h"
#include "editors/highlight_scheme.h"
#include "script/compiler/compiler_config.h"

TSettingsRecord* SettingsRecord = nullptr;
// The store functions call this without a null test, so a replacement must be a real function.
// RecheckTransactionStates may be null, as TransferPeriodSettings tests it first.
void (*PostSettingsNotice)(uint32_t command) = PostAppCommand;
// The journal's flag of frozen postings read again from the transactions.
static void RecheckProgramTransactionStates() {
  // Without a journal table there are no transactions to scan, so the recheck does nothing.
  if (HozOpTable) ScanFrozenTransactions(*HozOpTable);
}
void (*RecheckTransactionStates)() = &RecheckProgramTransactionStates;

namespace {

constexpr uint32_t kNoticeBlankFolders = 50057;
constexpr uint32_t kNoticeDbfFolder = 50058;
constexpr uint32_t kNoticeTypicalOpsFolder = 50060;
constexpr uint32_t kNoticeLibraryFolders = 50061;
constexpr uint32_t kNoticeOptionsChanged = 50054;
constexpr uint32_t kNoticeSyntaxColours = 50666;
constexpr uint32_t kFontNotices[] = {45005, 45004, 45007, 45009};
constexpr uint16_t kTextToolbarAtNextStart = 14784;

// Option bits of the editor and journal pages: record bit -> option bit.
struct TBitLink {
  // Word points at the live option word, so a table of links must not outlive the words it names.
  // OptionBit may hold several bits: it reads as on when one of them is set, and is written as a
  // whole.
  uint16_t RecordBit;
  uint16_t* Word;
  uint16_t OptionBit;
};

// Touches only the bits named in the links, in either word. With the link {0x02, &j, 0x0040},
// filling sets record bit 0x02 when j has 0x0040, and storing sets or clears 0x0040 in j from
// record bit 0x02.
void TransferBits(uint16_t& recordWord, const TBitLink* links, size_t count, bool fill) {
  for (size_t i = 0; i < count; ++i) {
    const TBitLink& l = links[i];
    if (fill)
      SetFlagBits(recordWord, l.RecordBit, (*l.Word & l.OptionBit) != 0);
    else
      SetFlagBits(*l.Word, l.OptionBit, (recordWord & l.RecordBit) != 0);
  }
}
// Takes the count from the array itself, so adding a link to a table needs no second change.
template <size_t N>
void TransferBits(uint16_t& recordWord, const TBitLink (&links)[N], bool fill) {
  TransferBits(recordWord, links, N, fill);
}

uint16_t Bit(uint16_t word, uint16_t mask) { return (word & mask) ? 1 : 0; }

// A base word from the page: only 1 and 2 mean a base.
uint16_t BoundedBase(uint16_t base) { return base <= 2 ? base : 0; }

// One folder setting with the two places that hold its base. Flags and CommonFlags may lie in
// different words, and Setting may point at a local copy, in which case writing through it does
// not reach the live setting.
struct TFolderKind {
  ShortStr* Setting;
  uint16_t* Flags;
  uint16_t Bit;
  uint16_t* CommonFlags;
  uint16_t CommonBit;
};

uint16_t CurrentBase(const TFolderKind& k) { return FolderBase(*k.Flags, k.Bit, *k.CommonFlags, k.CommonBit); }

// Writes both bits through the pointers, so it suits only kinds whose CommonFlags is the live
// word. The compiler's two kinds point at a copy there and go through storeCompiler instead.
void StoreBase(const TFolderKind& k, uint16_t base) {
  SetFolderBase(BoundedBase(base), *k.Flags, k.Bit, *k.CommonFlags, k.CommonBit);
}

// The entry's base is bounded before the comparison, as it will be when stored: a base of 7 counts
// as 0 and is no change against a current base of 0.
bool EntryDiffers(const TFolderEntry& e, const ShortStr& text, uint16_t base) {
  return FolderEntryText(e) != text || BoundedBase(e.Base) != base;
}

// The colour set's stored form (see the header).
constexpr int kStyleBytes = 13;
constexpr int kStylesAt = 4;
// The sizes must add up: 4 leading bytes and 11 styles of 13 bytes make 147, which leaves offset
// 147 for the enabled flag. A new highlight class breaks the build here until the stored size
// follows.
static_assert(kStylesAt + kHighlightClasses * kStyleBytes == kColourSetSize - 1);

// Copied bytewise because the styles are 13 bytes apart, so a colour can start at an odd offset
// such as 17.
void PutColour(uint8_t* at, COLORREF c) { std::memcpy(at, &c, 4); }
// Drops the top byte, so a colour read from the record is plain red, green and blue.
COLORREF GetColour(const uint8_t* at) {
  COLORREF c;
  std::memcpy(&c, at, 4);
  return c & 0x00FFFFFF;
}

}  // namespace

// The buffer must hold kColourSetSize bytes. Style i starts at 4 + 13 * i, so style 2 has its text
// colour at 30, its background at 34 and its five flags at 38 to 42.
void SchemeToBytes(const THighlightScheme& scheme, uint8_t* bytes) {
  // The loop never writes the four leading bytes, so this is what makes them zero.
  std::memset(bytes, 0, kColourSetSize);
  for (int i = 0; i < kHighlightClasses; ++i) {
    uint8_t* at = bytes + kStylesAt + i * kStyleBytes;
    const THighlightStyle& s = scheme.Styles[size_t(i)];
    PutColour(at, s.TextColor);
    PutColour(at + 4, s.Background);
    at[8] = s.Bold;
    at[9] = s.Italic;
    at[10] = s.Underline;
    at[11] = s.DefaultText;
    at[12] = s.DefaultBackground;
  }
  bytes[kColourSetSize - 1] = scheme.UseHighlight;
}

// Reads the same offsets as SchemeToBytes; the two must change together. A flag byte other than
// zero counts as true, and the leading four bytes are ignored.
THighlightScheme SchemeFromBytes(const uint8_t* bytes) {
  THighlightScheme scheme;
  for (int i = 0; i < kHighlightClasses; ++i) {
    const uint8_t* at = bytes + kStylesAt + i * kStyleBytes;
    THighlightStyle& s = scheme.Styles[size_t(i)];
    s.TextColor = GetColour(at);
    s.Background = GetColour(at + 4);
    s.Bold = at[8] != 0;
    s.Italic = at[9] != 0;
    s.Underline = at[10] != 0;
    s.DefaultText = at[11] != 0;
    s.DefaultBackground = at[12] != 0;
  }
  scheme.UseHighlight = bytes[kColourSetSize - 1] != 0;
  return scheme;
}

namespace {

// Null when there is no application object or it has no main window; callers must test it.
TMainWindow* MainFrameOrNull() {
  TAccountingApp* app = AccountingApp();
  return app ? app->MainFrame() : nullptr;
}

}  // namespace

// Bits outside the mask stay as they are. The casts bring the result back from int, to which
// 16-bit operands are promoted.
void SetFlagBits(uint16_t& word, uint16_t mask, bool on) {
  if (on)
    word = uint16_t(word | mask);
  else
    word = uint16_t(word & ~mask);
}

// The database bit wins when both bits are set. A common bit without a common folder yields 0 but
// stays in its word, so it counts again once a common folder is set.
uint16_t FolderBase(uint16_t flags, uint16_t bit, uint16_t commonFlags, uint16_t commonBit) {
  if (flags & bit) return 1;
  if ((commonFlags & commonBit) && !Folders.CommonFolder.Empty()) return 2;
  return 0;
}

// Leaves at most one of the two bits set. Both references may name the same word, since the two
// masks are applied one after the other; storeCompiler relies on this.
void SetFolderBase(uint16_t base, uint16_t& flags, uint16_t bit, uint16_t& commonFlags, uint16_t commonBit) {
  SetFlagBits(flags, bit, base == 1);
  SetFlagBits(commonFlags, commonBit, base == 2);
}

ShortStr FolderEntryText(const TFolderEntry& entry) {
  // The length byte cannot reach past the field: 255 is its capacity.
  return ShortStr(std::string_view(reinterpret_cast<const char*>(entry.Text + 1), entry.Text[0]));
}

// Longer text is cut at 255 characters, the most a length byte can express. The field is cleared
// first so that no tail of an earlier, longer text remains, which also means that text must not
// point into the same entry.
void SetFolderEntryText(TFolderEntry& entry, std::string_view text) {
  const size_t n = std::min<size_t>(text.size(), 255);
  std::memset(entry.Text, 0, sizeof entry.Text);
  entry.Text[0] = uint8_t(n);
  std::memcpy(entry.Text + 1, text.data(), n);
}

// Moves three bits round and keeps the others: 0x04 becomes 0x08, 0x08 becomes 0x10 and 0x10
// becomes 0x04. For example 0x14 becomes 0x0C.
uint8_t InterfaceFlagsToRecord(uint8_t f) {
  uint8_t r = f & 0xE3;  // 0x01, 0x02 and the high bits stay
  if (f & 0x04) r |= 0x08;
  if (f & 0x08) r |= 0x10;
  if (f & 0x10) r |= 0x04;
  return r;
}

// The exact inverse of InterfaceFlagsToRecord: 0x0C gives 0x14 again. Change one and the other
// must follow, or each fill and store would shuffle the options.
uint8_t InterfaceFlagsFromRecord(uint8_t r) {
  uint8_t f = r & 0xE3;
  if (r & 0x08) f |= 0x04;
  if (r & 0x10) f |= 0x08;
  if (r & 0x04) f |= 0x10;
  return f;
}

void TransferGeneralSettings(TGeneralSettings& s, bool fill) {
  auto& options = ShellSettings.ProgramOptions;
  uint8_t& startByte = ShellSettings.StartOptions[3];
  if (fill) {
    s.WorkStream = startByte & 3;
    s.WorkPlace = options.WorkPlace;
    // This option lives in the ini file and not in ShellSettings, so it is read anew at each fill.
    s.ExtraCalculation = AppIniReadBool("Options", "ExtrCalc", false) ? 1 : 0;
    s.BaseNameInCaption = Bit(options.ShellFlags, 0x40);
    s.ShellBit20Clear = (options.ShellFlags & 0x20) ? 0 : 1;
    s.ConfirmExit = Bit(options.OptionFlags, 0x200);
    return;
  }
  // Only the two low bits belong to the work stream; the upper six are kept. The byte is stored
  // first so that the new choice is in place when ApplyWorkStreamMode runs.
  startByte = uint8_t((startByte & 0xFC) | (s.WorkStream & 0x03));
  ApplyWorkStreamMode();
  options.WorkPlace = uint8_t(s.WorkPlace);
  AppIniWriteBool("Options", "ExtrCalc", s.ExtraCalculation != 0);
  SetFlagBits(options.ShellFlags, 0x40, s.BaseNameInCaption != 0);
  // The record holds the opposite of the bit, so a 0 in the record sets 0x20.
  SetFlagBits(options.ShellFlags, 0x20, s.ShellBit20Clear == 0);
  SetFlagBits(options.OptionFlags, 0x200, s.ConfirmExit != 0);
}

void TransferNumberFormatSettings(TNumberFormatSettings& s, bool fill) {
  auto& o = ShellSettings.NumberFormatOptions;
  if (fill) {
    s.Flags = o.Flags;
    // Bit 0x40 is laid over the copied flags from DateAsInWindows, whatever the stored word holds
    // there.
    SetFlagBits(s.Flags, 0x40, DateAsInWindows());
    s.Numbers[0] = o.AmountDigits;
    s.Numbers[1] = o.QuantityDigits;
    s.Numbers[2] = o.QuantityDecimals;
    return;
  }
  // The date choice is kept apart from the number format, so its bit is taken out here and handed
  // to SetDateAsInWindows below.
  o.Flags = uint16_t(s.Flags & ~0x40);
  o.AmountDigits = s.Numbers[0];
  o.QuantityDigits = s.Numbers[1];
  o.QuantityDecimals = s.Numbers[2];
  SetDateAsInWindows((s.Flags & 0x40) != 0);
}

// The compiler word belongs to the caller: a store changes it in place, and putting it into effect
// is left to the caller.
void TransferEditorSettings(TEditorSettings& s, uint16_t& compiler, bool fill) {
  auto& j = ShellSettings.JournalOptions.Flags;
  auto& o = ShellSettings.ProgramOptions.OptionFlags;
  auto& sh = ShellSettings.ProgramOptions.ShellFlags;
  const TBitLink word0[] = {{0x01, &j, 0x0800}, {0x02, &j, 0x0040}, {0x04, &o, 0x0001},
                            {0x08, &o, 0x0004}, {0x10, &o, 0x8000}};
  const TBitLink word2[] = {{0x01, &o, 0x1000}, {0x02, &o, 0x4000}, {0x04, &sh, 0x08}, {0x08, &sh, 0x10}};
  // The first link covers two bits: compiler bits 0x01, 0x02 or both show as record bit 0x01, and
  // storing that bit writes 0x03.
  const TBitLink word4[] = {{0x01, &compiler, 0x03}, {0x02, &compiler, 0x04}, {0x04, &compiler, 0x08},
                            {0x08, &compiler, 0x10}};
  TransferBits(s.Bits0, word0, fill);
  TransferBits(s.Bits2, word2, fill);
  TransferBits(s.CompilerBits, word4, fill);
  if (fill)
    s.OwnEditorOff = (o & kOptionOwnTextEditor) ? 0 : 1;
  else
    SetFlagBits(o, kOptionOwnTextEditor, s.OwnEditorOff == 0);
}

// The mode takes the two low bits of the journal flags. The links below use bits from 0x0004 up,
// so the two never overwrite each other.
void TransferJournalSettings(TJournalSettings& s, bool fill) {
  auto& j = ShellSettings.JournalOptions;
  auto& sh = ShellSettings.ProgramOptions.ShellFlags;
  const TBitLink word0[] = {{0x01, &j.Flags, 0x0008}, {0x02, &j.Flags, 0x0004}, {0x04, &j.Flags, 0x0010},
                            {0x08, &j.Flags, 0x0020}, {0x10, &j.Flags, 0x0200}, {0x20, &j.Flags, 0x4000},
                            {0x40, &j.Flags, 0x8000}, {0x80, &sh, 0x80}};
  const TBitLink word4[] = {{0x01, &j.Flags, 0x0080}, {0x02, &j.Flags, 0x0100}};
  const TBitLink word6[] = {{0x01, &j.Flags, 0x0400}, {0x02, &j.Flags, 0x2000}};
  TransferBits(s.Bits0, word0, fill);
  TransferBits(s.Bits4, word4, fill);
  TransferBits(s.Bits6, word6, fill);
  auto& head = ShellSettings.Head;
  if (fill) {
    s.Mode = j.Flags & 3;
    s.Byte5 = j.DeepestLevel;
    s.TableStyleA = head.TableStyleA;
    s.TableStyleB = head.TableStyleB;
    return;
  }
  j.Flags = uint16_t((j.Flags & ~3) | (s.Mode & 3));
  j.DeepestLevel = uint8_t(s.Byte5);
  head.TableStyleA = s.TableStyleA & 0xFF;
  head.TableStyleB = s.TableStyleB & 0xFF;
  // Runs after both styles are in place, so that they are applied together.
  ApplyTableStyles();
}

void TransferFolderSettings(TFolderSettings8& s, bool fill) {
  auto& o = ShellSettings.ProgramOptions.OptionFlags;
  auto& common = ShellSettings.ProgramOptions.CommonFolderFlags;
  auto& compilerFlags = CompilerConfig.FolderFlags;
  // Blank and archive folders are reached through functions, so the table gets local copies that
  // serve for showing and comparing; storing goes through the Set functions.
  ShortStr blanks, archives;
  GetBlankFolders(blanks);
  GetArchiveFolders(archives);
  ShortStr programs(CompilerConfig.ProgramFolder), sources(CompilerConfig.SourceFolder);
  // The compiler keeps its folders' bits in one word for both bases.
  uint16_t compilerCommon = compilerFlags;
  // The rows must stand in the order of the kFolder constants, because the same index picks the
  // row and the record's entry.
  const TFolderKind kinds[kFolderEntryCount] = {
      {&Folders.DbfFolder, &o, kOptionDbfOnDatabase, &common, kCommonDbf},
      {&blanks, &o, kOptionBlanksOnDatabase, &common, kCommonBlanks},
      {&archives, &o, kOptionArchivesOnDatabase, &common, kCommonArchives},
      {&Folders.LibraryFolder, &o, kOptionLibrariesOnDatabase, &common, kCommonLibraries},
      {&Folders.FilterFolder, &o, kOptionFiltersOnDatabase, &common, kCommonFilters},
      {&programs, &compilerFlags, ProgramFolderUnderData, &compilerCommon, ProgramFolderUnderCommon},
      {&sources, &compilerFlags, SourceFolderUnderData, &compilerCommon, SourceFolderUnderCommon},
      {&Folders.TypicalOpsFolder, &o, kOptionTypicalOpsOnDatabase, &common, kCommonTypicalOps},
  };
  if (fill) {
    for (int i = 0; i < kFolderEntryCount; ++i) {
      SetFolderEntryText(s.Entries[i], kinds[i].Setting->View());
      s.Entries[i].Base = CurrentBase(kinds[i]);
    }
    return;
  }
  // Compares with the live setting and live bits, so it must run before that folder is stored;
  // afterwards it would report no change. That is why the results are kept in variables for the
  // notices at the end.
  auto changed = [&](int i) { return EntryDiffers(s.Entries[i], *kinds[i].Setting, CurrentBase(kinds[i])); };
  auto storeCompiler = [&](const TFolderKind& k, uint16_t base) {
    // Both bit pairs live in the compiler's one word.
    uint16_t flags = compilerFlags;
    SetFolderBase(BoundedBase(base), flags, k.Bit, flags, k.CommonBit);
    compilerFlags = flags;
  };

  const bool dbfChanged = changed(kFolderDbf);
  if (dbfChanged) {
    Folders.DbfFolder = FolderEntryText(s.Entries[kFolderDbf]);
    StoreBase(kinds[kFolderDbf], s.Entries[kFolderDbf].Base);
  }
  // Blanks and archives are stored together and share one notice, so a change in either rewrites
  // both.
  const bool listsChanged = changed(kFolderBlanks) || changed(kFolderArchives);
  if (listsChanged) {
    StoreBase(kinds[kFolderBlanks], s.Entries[kFolderBlanks].Base);
    StoreBase(kinds[kFolderArchives], s.Entries[kFolderArchives].Base);
    SetBlankFolders(FolderEntryText(s.Entries[kFolderBlanks]));
    SetArchiveFolders(FolderEntryText(s.Entries[kFolderArchives]));
  }
  const bool librariesChanged = changed(kFolderLibraries);
  if (librariesChanged) {
    Folders.LibraryFolder = FolderEntryText(s.Entries[kFolderLibraries]);
    StoreBase(kinds[kFolderLibraries], s.Entries[kFolderLibraries].Base);
  }
  // Filters are stored without a comparison, as no notice depends on them.
  Folders.FilterFolder = FolderEntryText(s.Entries[kFolderFilters]);
  StoreBase(kinds[kFolderFilters], s.Entries[kFolderFilters].Base);

  // Must come before the storeCompiler calls: the text is compared with a local copy, but the base
  // is read from the live compiler flags that those calls rewrite.
  const bool sourcesChanged = changed(kFolderSources);
  CompilerConfig.ProgramFolder = FolderEntryText(s.Entries[kFolderPrograms]).Str();
  CompilerConfig.SourceFolder = FolderEntryText(s.Entries[kFolderSources]).Str();
  storeCompiler(kinds[kFolderSources], s.Entries[kFolderSources].Base);
  storeCompiler(kinds[kFolderPrograms], s.Entries[kFolderPrograms].Base);

  const bool typicalChanged = changed(kFolderTypicalOps);
  if (typicalChanged) {
    StoreBase(kinds[kFolderTypicalOps], s.Entries[kFolderTypicalOps].Base);
    Folders.TypicalOpsFolder = FolderEntryText(s.Entries[kFolderTypicalOps]);
  }

  // Posted only after all eight folders are stored, so a receiver that reads several of them finds
  // one consistent set. Libraries and sources share a notice, which is posted once even if both
  // changed.
  if (listsChanged) PostSettingsNotice(kNoticeBlankFolders);
  if (dbfChanged) PostSettingsNotice(kNoticeDbfFolder);
  if (typicalChanged) PostSettingsNotice(kNoticeTypicalOpsFolder);
  if (librariesChanged || sourcesChanged) PostSettingsNotice(kNoticeLibraryFolders);
}

void TransferSyntaxColourSettings(TSyntaxColourSettings& s, bool fill) {
  if (fill) {
    const THighlightScheme* current = ProgramHighlightScheme();
    // Without a program scheme the page starts from a default-built one.
    const THighlightScheme scheme = current ? *current : THighlightScheme();
    s.Highlight = scheme.UseHighlight ? 1 : 0;
    s.ShownElement = 0;
    s.Spare[0] = s.Spare[1] = 0;
    SchemeToBytes(scheme, s.ColourSet);
    return;
  }
  THighlightScheme scheme = SchemeFromBytes(s.ColourSet);
  // The page's own Highlight word decides, not the flag inside the colour set: with a last byte of
  // 1 and Highlight 0, highlighting ends up off.
  scheme.UseHighlight = s.Highlight != 0;
  SetProgramHighlightScheme(&scheme);
  PostSettingsNotice(kNoticeSyntaxColours);
  SaveHighlightScheme(ProgramHighlightScheme());
}

void TransferInterfaceSettings(TInterfaceSettings& s, bool fill) {
  auto& o = ShellSettings.ProgramOptions;
  TMainWindow* main = MainFrameOrNull();
  if (fill) {
    s.InterfaceOptions = o.InterfaceOptions;
    s.InterfaceFlags = InterfaceFlagsToRecord(o.InterfaceFlags);
    s.RecentTypicalOpsMax = uint16_t(RecentTypicalOperationsMax());
    s.RecentBlanksMax = uint16_t(RecentBlanksMax());
    // Without a main window both toolbar choices show as off, and the store side leaves the
    // toolbar alone.
    const uint16_t style = main ? main->ToolbarStyle : 0;
    s.ToolbarStyle = uint16_t(((style & kToolbarFlat) ? 0x01 : 0) | ((style & kToolbarTextLabels) ? 0x02 : 0));
    s.InterfaceByte = o.InterfaceByte;
    s.NoControlStyles = Bit(o.ShellFlags, kShellNoControlStyles);
    return;
  }
  o.InterfaceOptions = s.InterfaceOptions;
  const uint8_t oldFlags = o.InterfaceFlags;
  o.InterfaceFlags = InterfaceFlagsFromRecord(uint8_t(s.InterfaceFlags));
  // The mask tests live bits 0x04 and 0x08, which the page shows as 0x08 and 0x10. The refresh
  // comes after the new flags are stored and is skipped when neither bit changed.
  if ((oldFlags ^ o.InterfaceFlags) & 0x0C) RefreshBlankLists();
  SetRecentTypicalOperationsMax(s.RecentTypicalOpsMax);
  SetRecentBlanksMax(s.RecentBlanksMax);
  if (main) {
    // Works on a copy so that other style bits survive and the message appears only for a real
    // change.
    uint16_t style = main->ToolbarStyle;
    SetFlagBits(style, kToolbarFlat, (s.ToolbarStyle & 0x01) != 0);
    SetFlagBits(style, kToolbarTextLabels, (s.ToolbarStyle & 0x02) != 0);
    if (style != main->ToolbarStyle) {
      // Saved at exit, applied at the next start.
      main->ToolbarStyle = style;
      ShowInfoBox(nullptr, LoadResString(kTextToolbarAtNextStart).View());
    }
  }
  o.InterfaceByte = uint8_t(s.InterfaceByte);
  const uint16_t oldShell = o.ShellFlags;
  SetFlagBits(o.ShellFlags, kShellNoControlStyles, (s.NoControlStyles & 1) != 0);
  // Compares the old and new shell flags so that the controls are rethemed only when the choice
  // flips. The option says "no styles", so the argument is its opposite.
  if (main && ((oldShell ^ o.ShellFlags) & kShellNoControlStyles))
    main->SetControlsThemed((o.ShellFlags & kShellNoControlStyles) == 0);
}

void TransferPeriodSettings(TPeriodSettings& s, bool fill) {
  auto& p = ShellSettings.PeriodOptions;
  auto& j = ShellSettings.JournalOptions;
  auto& flags = ShellSettings.ProgramOptions.OptionFlags;
  if (fill) {
    s.Word0 = p.Word0;
    s.Byte2 = p.PaneRows;
    // A stored zero means not set: the page shows 5 lines here, and the second period below falls
    // back to the journal's period values. Storing then writes the shown numbers, so they no
    // longer follow the journal.
    s.Byte3 = p.PostingLines ? p.PostingLines : 5;
    s.PeriodKind = p.PeriodKind;
    s.SecondFirst = p.SecondFirst ? p.SecondFirst : j.PeriodFirst;
    s.SecondAfter = p.SecondAfter ? p.SecondAfter : j.PeriodAfter;
    s.ClosedPeriod = Bit(flags, kOptionClosedPeriod);
    s.ClosedPeriodDate = ShellSettings.ClosedPeriodDate;
    s.Byte9 = p.FrozenColumnMode;
    return;
  }
  // Kept before the overwrite, as the recheck below depends on the change from the old mode.
  const uint8_t oldFrozenMode = p.FrozenColumnMode;
  p.Word0 = s.Word0;
  p.PaneRows = uint8_t(s.Byte2);
  p.PostingLines = uint8_t(s.Byte3);
  p.PeriodKind = uint8_t(s.PeriodKind);
  p.SecondFirst = s.SecondFirst;
  p.SecondAfter = s.SecondAfter;
  SetFlagBits(flags, kOptionClosedPeriod, s.ClosedPeriod != 0);
  ShellSettings.ClosedPeriodDate = s.ClosedPeriodDate;
  p.FrozenColumnMode = uint8_t(s.Byte9);
  // Rechecks only when the mode goes from non-zero to 0; from 1 to 2, or from 0 to 0, nothing is
  // scanned. The new mode is already stored by then.
  if (p.FrozenColumnMode != oldFrozenMode && p.FrozenColumnMode == 0 && RecheckTransactionStates) RecheckTransactionStates();
  PostSettingsNotice(kNoticeOptionsChanged);
}

void TransferFontSettings(TFontSettings& s, bool fill) {
  if (fill) {
    std::memcpy(s.Fonts, StdFontRecs, sizeof s.Fonts);
    return;
  }
  // Copies all ten font records, so StdFontRecs must be at least that large and in the same order.
  std::memcpy(StdFontRecs, s.Fonts, sizeof s.Fonts);
  // A face name without its nul would run into the next record.
  for (LOGFONTA& f : StdFontRecs) f.lfFaceName[LF_FACESIZE - 1] = 0;
  // The fonts are rebuilt before the notices are posted, so that windows reacting to them can pick
  // up the new ones.
  CreateMainFonts();
  for (uint32_t notice : kFontNotices) PostSettingsNotice(notice);
  SaveStdFonts();
}

void TransferNetworkSettings(TNetworkSettings& s, bool fill) {
  auto& n = NetworkOptions;
  if (fill) {
    // Whole seconds only: 1500 ms shows as 1 and is stored back as 1000 ms. The cap keeps a huge
    // time from wrapping in 16 bits.
    s.RefreshSeconds = uint16_t(std::min<uint32_t>(n.RefreshTime / 1000, 0xFFFF));
    s.AutoRefresh = n.AutoRefresh ? 1 : 0;
    s.LockRetryTime = n.LockRetryTime;
    s.Bits = uint16_t((n.SoundOnChanged ? 0x01 : 0) | (n.Force866CP ? 0x02 : 0));
    return;
  }
  n.RefreshTime = uint32_t(s.RefreshSeconds) * 1000;
  n.AutoRefresh = s.AutoRefresh != 0;
  // The engine is told only about a changed time, and only while a database is open. The value is
  // capped before it is narrowed to the int16_t passed on.
  if (s.LockRetryTime != n.LockRetryTime) {
    n.LockRetryTime = uint16_t(std::min<int32_t>(s.LockRetryTime, kLockRetrySecondsMax));
    const auto seconds = int16_t(n.LockRetryTime);
    if (DatabaseIsOpen()) BdeGuarded([&] { return Bde().BdeSetLockRetry(seconds); });
  }
  n.SoundOnChanged = (s.Bits & 0x01) != 0;
  n.Force866CP = (s.Bits & 0x02) != 0;
  WriteDbOptions(NetSettingsIniName());
}

// Storing runs the side effects of all ten parts, even of those left unedited: fonts are rebuilt
// and the options notice is posted each time. The shared option words stay intact because each
// part writes only its own bits.
void TransferSettingsRecord(TSettingsRecord& r, uint16_t& compilerOptions, bool fill) {
  TransferGeneralSettings(r.General, fill);
  TransferNumberFormatSettings(r.NumberFormat, fill);
  TransferEditorSettings(r.Editor, compilerOptions, fill);
  TransferJournalSettings(r.Journal, fill);
  TransferFolderSettings(r.Folders, fill);
  TransferSyntaxColourSettings(r.SyntaxColours, fill);
  TransferInterfaceSettings(r.Interface, fill);
  TransferPeriodSettings(r.Periods, fill);
  TransferFontSettings(r.Fonts, fill);
  TransferNetworkSettings(r.Network, fill);
}
