// The page setup record's defaults, INI and stream forms and description.
#include "reports/page_setup.h"

#include <string>
#include <utility>
#include <vector>

#include "core/app_ini.h"
#include "core/file_swap.h"
#include "core/res_text.h"
#include "core/stream_base.h"
#include "core/text_ops.h"

// Converts a page setup record between INI keys, a 16-byte binary form and a line of text. Two key
// tables drive both the INI load and the INI save, so those directions share one set of names. The
// binary layout is spelled out twice, in the stream pair and in the byte-array pair, and the two
// must keep the same field order. The program's own record goes through the general load and save
// with a fixed section and the full key set.
TPageSetup ProgramPageSetup;

namespace {

struct TFlagKey {
  const char* Key;
  uint32_t Bit;
};
// The basic form stops after the first two.
constexpr TFlagKey kFlagKeys[] = {
    {"Horizontal", psLandscape},       {"ShowPages", psShowPages},     {"ShowTitle", psShowTitle},
    {"ShowTopTitle", psShowTopTitle},  {"ShowBottomTitle", psShowBottomTitle},
    {"TitlesOnEach", psTitlesOnEach},  {"ShowDate", psShowDate},       {"ShowDay", psShowDay},
    {"ShowTime", psShowTime},
};
// Counts from the start of kFlagKeys, so landscape and page numbers must stay its first two
// entries; reordering the table changes what the basic form reads and writes.
constexpr int kBasicFlagKeys = 2;

struct TNumberKey {
  const char* Key;
  uint16_t TPageSetup::*Field;
};
// Member pointers let one loop serve all five numbers. The INI order is left, right, top, bottom,
// while the binary forms put top before right.
constexpr TNumberKey kNumberKeys[] = {
    {"FieldL", &TPageSetup::Left}, {"FieldR", &TPageSetup::Right}, {"FieldT", &TPageSetup::Top},
    {"FieldB", &TPageSetup::Bottom}, {"Scale", &TPageSetup::Scale},
};

constexpr char kProgramSection[] = "Printer";
// The size word counts itself: 2 bytes, five words of margins and scale, and 4 bytes of flags make
// 16.
constexpr uint16_t kRecordSize = 16;

}  // namespace

void PageSetupDefault(TPageSetup& record, bool basic) {
  record = TPageSetup{};
  record.Flags = basic ? psShowPages : psAllShowFlags;
}

void PageSetupLoad(const ShortStr& iniFile, const ShortStr& section, TPageSetup& record, bool basic,
                   const TPageSetup& defaults) {
  // The values gather in a local record, so record and defaults may be the same object.
  TPageSetup read{};
  read.Scale = 0;
  for (const TNumberKey& k : kNumberKeys)
    read.*k.Field = static_cast<uint16_t>(IniReadInt(iniFile, section, k.Key, defaults.*k.Field));
  const int keys = basic ? kBasicFlagKeys : static_cast<int>(std::size(kFlagKeys));
  // Flags start at 0 and only the keys visited can set a bit, so in the basic form a title flag
  // set in defaults is not carried over.
  for (int i = 0; i < keys; ++i)
    if (IniReadBool(iniFile, section, kFlagKeys[i].Key, (defaults.Flags & kFlagKeys[i].Bit) != 0))
      read.Flags |= kFlagKeys[i].Bit;
  record = read;
}

namespace {

// The keys a save writes, in order, with their values as the INI file holds them.
std::vector<std::pair<const char*, ShortStr>> PageSetupKeys(const TPageSetup& record, bool basic) {
  std::vector<std::pair<const char*, ShortStr>> keys;
  for (const TNumberKey& k : kNumberKeys)
    keys.emplace_back(k.Key, IntToShort(record.*k.Field));
  const int flags = basic ? kBasicFlagKeys : static_cast<int>(std::size(kFlagKeys));
  for (int i = 0; i < flags; ++i)
    keys.emplace_back(kFlagKeys[i].Key, (record.Flags & kFlagKeys[i].Bit) ? "ON" : "OFF");
  return keys;
}

}  // namespace

bool PageSetupSave(const ShortStr& iniFile, const ShortStr& section, const TPageSetup& record, bool basic) {
  bool written = true;
  // The write stands left of the &&, so the remaining keys are still written after one has failed.
  for (const auto& [key, value] : PageSetupKeys(record, basic))
    written = IniWriteString(iniFile, section, key, value) != 0 && written;
  return written;
}

void PageSetupLoadProgram(TPageSetup& record) {
  TPageSetup defaults;
  PageSetupDefault(defaults, false);
  PageSetupLoad(GetAppIniName(), kProgramSection, record, false, defaults);
}

TSaveResult PageSetupSaveProgram(const TPageSetup& record) {
  const std::string file = GetAppIniName().Str();
  if (PageSetupSave(GetAppIniName(), kProgramSection, record, false)) return TSaveResult::Done(file);
  // The section alone, as the file would hold it, so it can be taken over by hand.
  std::string text = std::string("[") + kProgramSection + "]\r\n";
  for (const auto& [key, value] : PageSetupKeys(record, false))
    text += std::string(key) + "=" + value.Str() + "\r\n";
  return TSaveResult::NotSaved(file, KeepUnsavedCopy(file, std::vector<uint8_t>(text.begin(), text.end())));
}

void PageSetupRead(TBaseStream& stream, TPageSetup& record, bool oldForm) {
  record = TPageSetup{};
  record.Scale = 0;
  if (!oldForm)
    stream.ReadWord();  // see the header: the word does not steer the read
  record.Left = stream.ReadWord();
  record.Top = stream.ReadWord();
  record.Right = stream.ReadWord();
  record.Bottom = stream.ReadWord();
  record.Scale = stream.ReadWord();
  // The old form has no flag word, so its records keep Flags at 0: portrait, with no decorations.
  if (!oldForm)
    record.Flags = stream.ReadDWord();
  if (stream.Status != StreamOk)
    record.Scale = 100;
  // Set here and not taken from the stream, so records of the old form carry the current size too.
  record.Size = kRecordSize;
}

void PageSetupWrite(TBaseStream& stream, const TPageSetup& record) {
  stream.WriteWord(kRecordSize);
  stream.WriteWord(record.Left);
  stream.WriteWord(record.Top);
  stream.WriteWord(record.Right);
  stream.WriteWord(record.Bottom);
  stream.WriteWord(record.Scale);
  stream.WriteDWord(record.Flags);
}

// Splitting into words fixes the byte order whatever the machine: flags 0x00010001 become 01 00 01
// 00 at offsets 12 to 15.
TPageSetupBytes PageSetupToBytes(const TPageSetup& record) {
  const uint16_t words[] = {kRecordSize, record.Left, record.Top, record.Right, record.Bottom, record.Scale,
                            static_cast<uint16_t>(record.Flags & 0xFFFF), static_cast<uint16_t>(record.Flags >> 16)};
  TPageSetupBytes bytes{};
  for (size_t i = 0; i < std::size(words); ++i) {
    bytes[2 * i] = static_cast<uint8_t>(words[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
  }
  return bytes;
}

// The size word is taken over as it stands, unlike in PageSetupRead; PageSetupEqual ignores it, so
// it cannot make two records differ.
TPageSetup PageSetupFromBytes(const TPageSetupBytes& b) {
  auto word = [&](int at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); };
  TPageSetup record;
  record.Size = word(0);
  record.Left = word(2), record.Top = word(4), record.Right = word(6), record.Bottom = word(8);
  record.Scale = word(10);
  record.Flags = word(12) | (static_cast<uint32_t>(word(14)) << 16);
  return record;
}

bool PageSetupEqual(const TPageSetup& a, const TPageSetup& b) {
  return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom && a.Scale == b.Scale &&
         a.Flags == b.Flags;
}

// The margins are listed left, right, top, bottom; orientation and page numbers are added just
// when their flags are set.
ShortStr PageSetupDescribe(const TPageSetup& record) {
  ShortStr text = IntToShort(record.Scale);
  text += "%, (";
  text += IntToShort(record.Left);
  text += ", ";
  text += IntToShort(record.Right);
  text += ", ";
  text += IntToShort(record.Top);
  text += ", ";
  text += IntToShort(record.Bottom);
  text += ")";
  if (record.Flags & psLandscape) {
    text += ", ";
    text += LoadResString(kTextLandscape);
  }
  if (record.Flags & psShowPages) {
    text += ", \xB9 ";  // "№" in code page 1251
    text += LoadResString(kTextPageNumber);
  }
  return text;
}
