// INI settings access: the one set of operations through which every part
// reads and writes LVW.INI, the private settings INI and WIN.INI, with the
// program's limits and its rule for flags, plus the composite-value parser.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/short_str.h"

// Limits applied before every call: file names are trimmed and cut to 255,
// sections to 43, keys to 63, written values to 255 characters.
constexpr int IniSectionLimit = 43;
constexpr int IniKeyLimit = 63;
constexpr int IniValueLimit = 255;

// "WIN.INI" (any case, blanks around allowed) goes to the Windows profile;
// every other name to that file. Results as Windows gives them.
int IniWriteString(const ShortStr& file, const ShortStr& section, const ShortStr& key, const ShortStr& value);
// The stored value (at most 254 characters) or the default when the key is missing.
ShortStr IniReadString(const ShortStr& file, const ShortStr& section, const ShortStr& key, const ShortStr& defaultValue);
int IniWriteInt(const ShortStr& file, const ShortStr& section, const ShortStr& key, std::int32_t value);
std::int32_t IniReadInt(const ShortStr& file, const ShortStr& section, const ShortStr& key, std::int32_t defaultValue);
// Flags are stored "ON"/"OFF"; see IsIniFlagTrue for how they read.
bool IniReadBool(const ShortStr& file, const ShortStr& section, const ShortStr& key, bool defaultValue);
int IniWriteBool(const ShortStr& file, const ShortStr& section, const ShortStr& key, bool value);
int IniEraseSection(const ShortStr& file, const ShortStr& section);
int IniDeleteKey(const ShortStr& file, const ShortStr& section, const ShortStr& key);
// Section names compared case-insensitively (code page 1251).
bool IniSectionExists(const ShortStr& file, const ShortStr& section);

// Reads of one file for a pass over many of its keys: the file is looked
// for once, and where it is plainly not there (a full path with nothing at
// it) every read answers its default as Windows would, without a file open
// per read. Make one for each pass, so that a file written meanwhile is
// read by the next.
class TIniFileReader {
 public:
  explicit TIniFileReader(const ShortStr& file);
  ShortStr ReadString(const ShortStr& section, const ShortStr& key, const ShortStr& defaultValue) const;
  bool ReadBool(const ShortStr& section, const ShortStr& key, bool defaultValue) const;

 private:
  ShortStr File;
  bool Absent = false;
};

// True for "ON" (blanks around and case ignored) or a value starting with
// "1", "T", "Y" or the Cyrillic capital De, in either case.
bool IsIniFlagTrue(std::string_view value) noexcept;

// The application object supplies the INI file names; core cannot see its
// type, so it installs these queries (nullptr while there is no application
// object, which gives the empty name). The private query is to check the
// application object with IsValidPointer itself.
using IniNameQuery = void (*)(ShortStr& name);
extern IniNameQuery AppIniNameQuery;
extern IniNameQuery AppPrivateIniNameQuery;
ShortStr GetAppIniName();
ShortStr GetAppPrivateIniName();

// The same operations on the file named by GetAppIniName.
int AppIniWriteString(const ShortStr& section, const ShortStr& key, const ShortStr& value);
ShortStr AppIniReadString(const ShortStr& section, const ShortStr& key, const ShortStr& defaultValue);
int AppIniWriteInt(const ShortStr& section, const ShortStr& key, std::int32_t value);
std::int32_t AppIniReadInt(const ShortStr& section, const ShortStr& key, std::int32_t defaultValue);
bool AppIniReadBool(const ShortStr& section, const ShortStr& key, bool defaultValue);
int AppIniWriteBool(const ShortStr& section, const ShortStr& key, bool value);

// Parses a composite value by a format of "%d" (16-bit, -1 when not a
// number), "%l" (32-bit, its leading digits), "%i" (32-bit; throws
// std::invalid_argument when not a number) and "%s" (a 256-byte ShortStr)
// fields with literal text between them ("%%" = "%"). The values are stored
// one after the other, unpadded, into record. True when the whole format
// was matched.
bool ScanFormatted(std::string_view format, std::string_view text, void* record);
