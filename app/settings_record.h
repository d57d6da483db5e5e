// The settings record: one 2902-byte transfer record that the settings
// dialog's pages edit. Each of its ten sub-records is filled from the live
// options and stored back into them with the side effects that follow a
// change (folder, colour, font and options notifications).
//
// The record's texts and words come from the pages, so the store side takes
// them as untrusted: lengths and bases are bounded and face names ended.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string_view>

#include "core/short_str.h"
#include "editors/highlight_scheme.h"

#pragma pack(push, 1)
struct TGeneralSettings {
  uint16_t WorkStream = 0;         // StartOptions byte 3, bits 0-1
  uint16_t WorkPlace = 0;          // ProgramOptions byte 2
  uint16_t ExtraCalculation = 0;   // [Options] ExtrCalc
  uint16_t BaseNameInCaption = 0;  // ShellFlags 0x40
  uint16_t ShellBit20Clear = 0;    // 1 while ShellFlags 0x20 is clear
  uint16_t ConfirmExit = 0;        // OptionFlags 0x200
};

struct TNumberFormatSettings {
  uint16_t Flags = 0;  // 0x40: dates as Windows writes them
  uint16_t Numbers[3] = {};
};

struct TEditorSettings {
  uint16_t Bits0 = 0;
  uint16_t Bits2 = 0;
  uint16_t CompilerBits = 0;
  uint16_t OwnEditorOff = 0;  // 1 while OptionFlags 0x0400 is clear
};

struct TJournalSettings {
  uint16_t Bits0 = 0;
  uint16_t Mode = 0;  // JournalOptions flags AND 3
  uint16_t Bits4 = 0;
  uint16_t Bits6 = 0;
  uint16_t Byte5 = 0;
  uint16_t TableStyleA = 0;
  uint16_t TableStyleB = 0;
};

// A text as a length byte and up to 255 characters, and its base.
struct TFolderEntry {
  uint8_t Text[256] = {};
  uint16_t Base = 0;  // 0 current folder, 1 database folder, 2 common folder
};
inline constexpr int kFolderEntryCount = 8;
enum : int {
  kFolderDbf = 0,
  kFolderBlanks,
  kFolderArchives,
  kFolderLibraries,
  kFolderFilters,
  kFolderPrograms,
  kFolderSources,
  kFolderTypicalOps,
};
struct TFolderSettings8 {
  TFolderEntry Entries[kFolderEntryCount];
};

// The colour set is kept in its stored form: a zero word pair, then eleven
// styles of 13 bytes (text and background colour, bold, italic, underline,
// default text, default background), the last byte its enabled flag.
inline constexpr int kColourSetSize = 148;
struct TSyntaxColourSettings {
  uint16_t Highlight = 0;
  uint16_t ShownElement = 0;
  uint16_t Spare[2] = {};
  uint8_t ColourSet[kColourSetSize] = {};
};

struct TInterfaceSettings {
  uint16_t InterfaceOptions = 0;
  uint16_t InterfaceFlags = 0;  // ProgramOptions byte 10, rearranged
  uint16_t RecentTypicalOpsMax = 0;
  uint16_t RecentBlanksMax = 0;
  uint16_t ToolbarStyle = 0;  // 0x01 flat, 0x02 text labels
  uint16_t InterfaceByte = 0;
  uint16_t NoControlStyles = 0;
};

struct TPeriodSettings {
  uint16_t Word0 = 0;
  uint16_t Byte2 = 0;
  uint16_t Byte3 = 0;
  uint16_t PeriodKind = 0;
  uint16_t SecondFirst = 0;
  uint16_t SecondAfter = 0;
  uint16_t ClosedPeriod = 0;  // OptionFlags 0x2000
  uint16_t ClosedPeriodDate = 0;
  uint16_t Byte9 = 0;
};

struct TFontSettings {
  LOGFONTA Fonts[10] = {};
};

struct TNetworkSettings {
  uint16_t RefreshSeconds = 0;
  uint16_t AutoRefresh = 0;
  uint16_t LockRetryTime = 0;
  uint16_t Bits = 0;  // 0x01 sound on changes, 0x02 force code page 866
};

struct TSettingsRecord {
  TGeneralSettings General;
  TNumberFormatSettings NumberFormat;
  TEditorSettings Editor;
  TJournalSettings Journal;
  TFolderSettings8 Folders;
  TSyntaxColourSettings SyntaxColours;
  TInterfaceSettings Interface;
  TPeriodSettings Periods;
  TFontSettings Fonts;
  TNetworkSettings Network;
};
#pragma pack(pop)

static_assert(sizeof(TGeneralSettings) == 12);
static_assert(sizeof(TJournalSettings) == 14);
static_assert(sizeof(TFolderSettings8) == 2064);
static_assert(sizeof(TSyntaxColourSettings) == 156);
static_assert(sizeof(TPeriodSettings) == 18);
static_assert(sizeof(TFontSettings) == 600);
static_assert(sizeof(TSettingsRecord) == 2902);
static_assert(offsetof(TSettingsRecord, Folders) == 42);
static_assert(offsetof(TSettingsRecord, SyntaxColours) == 2106);
static_assert(offsetof(TSettingsRecord, Interface) == 2262);
static_assert(offsetof(TSettingsRecord, Periods) == 2276);
static_assert(offsetof(TSettingsRecord, Fonts) == 2294);
static_assert(offsetof(TSettingsRecord, Network) == 2894);

// The record while the settings dialog runs, nil otherwise.
extern TSettingsRecord* SettingsRecord;

// Bit operations on option words.
void SetFlagBits(uint16_t& word, uint16_t mask, bool on);
// 1 when the database bit is set; else 2 when the common bit is set and a
// common folder exists; else 0.
uint16_t FolderBase(uint16_t flags, uint16_t bit, uint16_t commonFlags, uint16_t commonBit);
// Base 1 sets the database bit, 2 the common bit, anything else clears both.
void SetFolderBase(uint16_t base, uint16_t& flags, uint16_t bit, uint16_t& commonFlags, uint16_t commonBit);

// A folder entry's text; the length byte is trusted up to the field.
ShortStr FolderEntryText(const TFolderEntry& entry);
void SetFolderEntryText(TFolderEntry& entry, std::string_view text);

// The colour set in its stored form and the scheme it holds.
void SchemeToBytes(const THighlightScheme& scheme, uint8_t* bytes);
THighlightScheme SchemeFromBytes(const uint8_t* bytes);

// The interface byte as the page shows it, and back.
uint8_t InterfaceFlagsToRecord(uint8_t flags);
uint8_t InterfaceFlagsFromRecord(uint8_t shown);

// fill true copies the live options into the sub-record; false stores the
// sub-record with its side effects.
void TransferGeneralSettings(TGeneralSettings& s, bool fill);
void TransferNumberFormatSettings(TNumberFormatSettings& s, bool fill);
void TransferEditorSettings(TEditorSettings& s, uint16_t& compilerOptions, bool fill);
void TransferJournalSettings(TJournalSettings& s, bool fill);
void TransferFolderSettings(TFolderSettings8& s, bool fill);
void TransferSyntaxColourSettings(TSyntaxColourSettings& s, bool fill);
void TransferInterfaceSettings(TInterfaceSettings& s, bool fill);
void TransferPeriodSettings(TPeriodSettings& s, bool fill);
void TransferFontSettings(TFontSettings& s, bool fill);
void TransferNetworkSettings(TNetworkSettings& s, bool fill);

// All ten in the record's order.
void TransferSettingsRecord(TSettingsRecord& record, uint16_t& compilerOptions, bool fill);

// Seams of the side effects: where notifications go (the main window), and
// the recheck of the transactions' states when the state rule is cleared.
extern void (*PostSettingsNotice)(uint32_t command);
extern void (*RecheckTransactionStates)();
