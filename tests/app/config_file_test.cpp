// The configuration file: files of every version read, saved in the current
// one and read back equal; damaged and truncated files end the load without
// a crash or a box; header lines; folder resolution and deploy.ini.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "accounting/money.h"
#include "app/blank_bindings.h"
#include "app/config_file.h"
#include "app/config_objects.h"
#include "app/data_folders.h"
#include "app/script_system_services.h"
#include "app/env_plugin.h"
#include "app/env_string_lists.h"
#include "app/shell_options.h"
#include "core/buf_file_stream.h"
#include "core/code_page.h"
#include "core/file_swap.h"
#include "core/global_memory_stream.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "blanks/elements/image_element.h"
#include "reports/zo_form.h"
#include "script/builtins/builtin_host.h"
#include "tests/failing_writes.h"
#include "ui/input_fields.h"
#include "ui/notice_queue.h"

namespace {

int BoxCount = 0;
int WINAPI CountBox(HWND, LPCSTR, LPCSTR, UINT) {
  ++BoxCount;
  return IDOK;
}

std::string TempFolder() {
  char path[MAX_PATH + 1] = {};
  GetTempPathA(MAX_PATH, path);
  return path;
}

// Little-endian byte builder of hand-made files.
struct Bytes {
  std::string data;
  Bytes& Byte(int v) {
    data += char(uint8_t(v));
    return *this;
  }
  Bytes& Word(int v) { return Byte(v & 0xFF).Byte((v >> 8) & 0xFF); }
  Bytes& DWord(uint32_t v) { return Word(int(v & 0xFFFF)).Word(int(v >> 16)); }
  Bytes& QWord(int64_t v) { return DWord(uint32_t(uint64_t(v))).DWord(uint32_t(uint64_t(v) >> 32)); }
  Bytes& Text(const std::string& t) {
    Byte(int(t.size()));
    data += t;
    return *this;
  }
  Bytes& Raw(const void* p, size_t n) {
    data.append(static_cast<const char*>(p), n);
    return *this;
  }
  template <class Block>
  Bytes& Block_(const Block& b) {
    return Raw(&b, sizeof b);
  }
  Bytes& Fill(int v, size_t n) {
    data.append(n, char(v));
    return *this;
  }
};

std::string Header(int version) {
  ShortStr line;
  ConfigHeaderLine(version, line);
  return line.Str();
}

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), std::streamsize(data.size()));
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void ResetDefaults() {
  ShellSettings = TShellSettings{};
  ZOFormList.Clear();
  ZOFormList.Modified = false;
  Folders = TFolderSettings{};
  Folders.StartFolder = ShortStr(TempFolder());
  ASSERT_TRUE(InitDataFolderDefaults());
}

bool LoadFrom(const std::string& path, int& version, bool network = true) {
  TBufFileStream* stream = TBufFileStream::Init(ShortStr(path), FileModeRead | FileFlagNoRetry);
  if (!stream) return false;
  bool loaded = LoadConfigStream(*stream, network, version);
  CloseStream(stream);
  return loaded;
}

// The posting filter's own fields as versions 0 to 6 store them: the period,
// then three masks in fixed fields (0 to 2) or six masks, from version 4 a
// seventh, the number range (16-bit up to version 4) and the sum range; the
// flags byte.
void OldFilterBlock(Bytes& b, int version) {
  b.Word(100).Word(200);
  if (version <= 2) {
    uint8_t content[50] = {3, 'A', 'B', 'C'}, debit[13] = {2, '6', '0'}, credit[13] = {1, '5'};
    b.Raw(content, 50).Raw(debit, 13).Raw(credit, 13).Byte(0x22);
    return;
  }
  for (const char* mask : {"C*", "60*", "51*", "*", "D*", "1"}) b.Text(mask);
  if (version >= 4) b.Text("7*");
  if (version <= 4)
    b.Word(1).Word(99);
  else
    b.DWord(1).DWord(99);
  b.QWord(-5).QWord(500).Byte(0x22);
}

// A file of the current layout of version 4 to 6 (the posting filter's own
// fields) with values that differ from every default.
std::string CurrentLayoutFile(int version, bool reservedSet = false, bool closedPeriod = true) {
  TConfigHead head;
  head.TableStyleA = 2;
  head.TableStyleB = 1;
  head.TipCount = 2;
  if (reservedSet) head.Zero[3] = 1;
  TProgramOptions program;
  program.WorkPlace = 7;
  program.OptionFlags = uint16_t((closedPeriod ? 0x2000 : 0) | 0x0011 | 0x0020);
  program.ShellFlags = 0x41;
  program.Kept18[5] = 0xAB;
  TJournalOptions journal;
  journal.PeriodFirst = NewYearDay(2020);
  journal.PeriodAfter = NewYearDay(2021);
  TPeriodOptions period;
  period.PeriodKind = 3;
  period.Kept10[25] = 0x5A;
  TNumberFormatOptions numbers;
  numbers.Flags = 0x0015;
  numbers.AmountDigits = 15;
  numbers.QuantityDecimals = 3;
  numbers.Kept8[0] = 9;
  const uint8_t start[5] = {1, 2, 3, 0x26, 'D'};
  Bytes b;
  b.Text(Header(version)).Block_(head).Text("PW12345678").Raw(start, 5).Block_(program);
  b.Text("DBFX").Text("BASE\\LVW.DCF").Text("TOPS\\OPS.TOP").Text("NONAME3").Text("LAST.TOP");
  if (version >= 7) {
    b.Text("FILTX").Text("PRESET.FLT");
  } else {
    OldFilterBlock(b, version);
  }
  b.Block_(journal);
  if (!reservedSet) {
    b.Word(45000).Word(3).Byte(1).Text("TIP_A");
    b.Word(45001).Word(0).Byte(0).Text("TIP_B");
  }
  auto typed = [&](const std::string& caption, int code, int kind) {
    // The reserved bytes are kept as they stand.
    b.Text(caption).Text("A;B").Word(code).Word(5).Word(6).Byte(kind).Byte(3).Fill(0x5A, 32);
  };
  typed("KIND2", 103, 2);
  typed("KIND3", 4143, 3);
  if (version <= 5) {
    uint8_t code14[14] = {5, '6', '2', '.', '0', '1'};
    b.Word(44000).Word(44100).Raw(code14, 14).Fill(0x11, 32);
  } else {
    uint8_t block[36] = {};
    block[0] = 0xE0, block[1] = 0xAB, block[2] = 0x44, block[3] = 0xAC;
    const char code[] = "\x05" "62.01";
    std::memcpy(block + 4, code, 6);
    b.Text("62.01").Raw(block, 36);
  }
  typed("KIND0", 12, 0);
  typed("KIND1", 3, 1);
  typed("KIND4", 4163, 4);
  b.Block_(period).Block_(numbers).Text("OBSOLETE").Text("");
  b.Text("B1;B2").Text("ARH").Text("LIBS").Byte(1).Text("KEPT").Word(NewYearDay(2019));
  return b.data;
}

// A file of the old layout of version 0 to 3.
std::string OldLayoutFile(int version) {
  Bytes b;
  b.Text(Header(version)).Fill(0x77, 23);
  if (version >= 2) b.Text("OLDPW");
  const uint8_t start[5] = {0, 3, 0, 0x27, 'E'};
  b.Raw(start, 5);
  if (version >= 3) {
    TProgramOptions program;
    program.WorkPlace = 3;
    b.Block_(program).Text("OLDDBF");
  }
  b.Text("dropped").Text("OLDTOP").Text("NONAME1").Text("LAST1.TOP");
  OldFilterBlock(b, version);
  TJournalOptions journal;
  journal.Byte2 = 33;
  b.Block_(journal);
  b.Word(1).Byte(2).Text("12").DWord(2).Text("L1").Text("L2");  // kind 0
  b.Word(0);                                                   // kind 1
  if (version >= 3) {
    b.Text("HEAD").Byte(5).Text("KIND3");
    b.Text("51");  // funds movement: the account code only
  } else {
    uint8_t raw[13] = {4, 'H', 'E', 'A', 'D'};
    b.Raw(raw, 13).Byte(5);
  }
  b.Word(2).Text("INN").Text("7700").Byte(6).Text("tax id").Text("X").Text("Y").Byte(9);
  if (version >= 1) b.Text("OLDTEXT").Text("skip");
  return b.data;
}

struct Snapshot {
  TShellSettings settings;
  TFolderSettings folders;
  TZOForm forms[kZOFormWindowKinds];
  TFundsMovementRecord funds;
  ShortStr filterFolder, presetFile;
  bool filterOn = false;
};

Snapshot Take() {
  Snapshot s;
  s.settings = ShellSettings;
  s.folders = Folders;
  for (int i = 0; i < kZOFormWindowKinds; ++i) s.forms[i] = ConfigObjects->Forms[i];
  s.funds = ConfigObjects->FundsMovement.Record;
  s.filterFolder = Folders.FilterFolder;
  s.presetFile = ConfigObjects->PostingFilter.PresetFile;
  // The configuration keeps the on switch; where else the filter applies
  // is the preset's.
  s.filterOn = ConfigObjects->PostingFilter.IsOn();
  return s;
}

template <class Block>
bool SameBytes(const Block& a, const Block& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every field the current version keeps.
void ExpectSameKeptFields(const Snapshot& a, const Snapshot& b) {
  const TShellSettings& x = a.settings;
  const TShellSettings& y = b.settings;
  EXPECT_EQ(x.Head.TableStyleA, y.Head.TableStyleA);
  EXPECT_EQ(x.Head.TableStyleB, y.Head.TableStyleB);
  EXPECT_EQ(x.ExchangePassword, y.ExchangePassword);
  EXPECT_EQ(0, std::memcmp(x.StartOptions, y.StartOptions, kStartOptionsSize));
  EXPECT_TRUE(SameBytes(x.ProgramOptions, y.ProgramOptions));
  EXPECT_EQ(x.JournalOptions.Flags | kJournalConfigRead, y.JournalOptions.Flags);
  TJournalOptions jx = x.JournalOptions, jy = y.JournalOptions;
  jx.Flags = jy.Flags = 0;
  EXPECT_TRUE(SameBytes(jx, jy));
  EXPECT_TRUE(SameBytes(x.PeriodOptions, y.PeriodOptions));
  EXPECT_TRUE(SameBytes(x.NumberFormatOptions, y.NumberFormatOptions));
  EXPECT_EQ(x.ClosedPeriodDate, y.ClosedPeriodDate);
  EXPECT_EQ(x.ExchangeDefaultName, y.ExchangeDefaultName);
  EXPECT_EQ(x.LastTypicalOpsFile, y.LastTypicalOpsFile);
  EXPECT_EQ(x.KeptText, y.KeptText);
  // Each read puts every tip in front: one save and read reverses them.
  EXPECT_EQ(std::vector<TTipState>(x.Tips.rbegin(), x.Tips.rend()), y.Tips);
  EXPECT_EQ(a.folders.DbfFolder, b.folders.DbfFolder);
  EXPECT_EQ(a.folders.TypicalOpsFolder, b.folders.TypicalOpsFolder);
  EXPECT_EQ(a.folders.BlankFolders, b.folders.BlankFolders);
  EXPECT_EQ(a.folders.ArchiveFolders, b.folders.ArchiveFolders);
  EXPECT_EQ(a.folders.LibraryFolder, b.folders.LibraryFolder);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a.forms[i], b.forms[i]) << "kind " << i;
  EXPECT_TRUE(SameBytes(a.funds.First, b.funds.First));
  EXPECT_EQ(0, std::memcmp(a.funds.Code, b.funds.Code, a.funds.Code[0] + 1));
  EXPECT_EQ(a.filterOn, b.filterOn);
  EXPECT_EQ(a.filterFolder, b.filterFolder);
  EXPECT_EQ(a.presetFile, b.presetFile);
}

class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = BoxFunction;
    BoxFunction = &CountBox;
    BoxCount = 0;
    ResetDefaults();
    path = TempFolder() + "lv_cfg_test.cfg";
    copy = TempFolder() + "lv_cfg_copy.cfg";
  }
  void TearDown() override {
    BoxFunction = saved;
    DeleteFileA(path.c_str());
    DeleteFileA(copy.c_str());
    ShellSettings = TShellSettings{};
    Folders = TFolderSettings{};
  }
  MessageBoxFunction saved = nullptr;
  std::string path, copy;
};

}  // namespace

TEST_F(ConfigFile, HeaderLinesAreCodePage866WithTheVersionText) {
  ShortStr line;
  ConfigHeaderLine(7, line);
  // "Ледвик 3.2 Конфигурация" + CR LF in code page 866.
  EXPECT_EQ(line.Str(), "\x8B\xA5\xA4\xA2\xA8\xAA 3.2 \x8A\xAE\xAD\xE4\xA8\xA3\xE3\xE0\xA0\xE6\xA8\xEF\r\n");
  FileHeaderLine(9, ShortStr("X"), line);
  EXPECT_EQ(line.Str(), "\x8B\xA5\xA4\xA2\xA8\xAA  X\r\n");
}

TEST_F(ConfigFile, EveryVersionReadsSavesAndReadsBackEqual) {
  for (int version = 0; version < kConfigVersionCount; ++version) {
    SCOPED_TRACE(version);
    ResetDefaults();
    WriteFile(path, version >= 4 ? CurrentLayoutFile(version) : OldLayoutFile(version));
    int read = -1;
    ASSERT_TRUE(LoadFrom(path, read));
    EXPECT_EQ(read, version);
    Snapshot first = Take();
    ASSERT_TRUE(SaveConfigFile(ShortStr(copy)));
    ResetDefaults();
    ASSERT_TRUE(LoadFrom(copy, read));
    EXPECT_EQ(read, kConfigCurrentVersion);
    Snapshot second = Take();
    ExpectSameKeptFields(first, second);
    // From the second save on the file comes back byte for byte after two
    // reads (the first save may still carry an older file's obsolete text;
    // each read reverses the tips).
    ASSERT_TRUE(SaveConfigFile(ShortStr(copy)));
    std::string written = ReadWholeFile(copy);
    for (int again = 0; again < 2; ++again) {
      ResetDefaults();
      ASSERT_TRUE(LoadFrom(copy, read));
      ASSERT_TRUE(SaveConfigFile(ShortStr(copy)));
    }
    EXPECT_EQ(ReadWholeFile(copy), written);
  }
  EXPECT_EQ(BoxCount, 0);
}

// The database's options file is written relative to the start folder as
// the environment plug-in makes it (its case kept), and reads back whole; a
// file outside the start folder is written whole.
TEST_F(ConfigFile, TheOptionsFileIsWrittenRelativeToTheStartFolderByThePlugin) {
  ASSERT_TRUE(LoadEnvPlugin());
  // The program starts in its start folder: a relative name reads back
  // against the current one.
  char current[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, current);
  std::string start = current;
  if (!start.empty() && start.back() == '\\') start.pop_back();
  struct Case {
    std::string file, written;
  };
  const Case cases[] = {
      {start + "\\Base\\Lvw.dcf", "Base\\Lvw.dcf"},
      {"C:\\ELSEWHERE\\LVW.DCF", "C:\\ELSEWHERE\\LVW.DCF"},
  };
  for (const Case& c : cases) {
    ResetDefaults();
    Folders.StartFolder = ShortStr(start);
    ShellSettings.DatabaseOptionsFile = ShortStr(c.file);
    ASSERT_TRUE(SaveConfigFile(ShortStr(copy)));
    EXPECT_NE(ReadWholeFile(copy).find(c.written), std::string::npos) << c.file;
    if (c.written != c.file) EXPECT_EQ(ReadWholeFile(copy).find(c.file), std::string::npos) << c.file;
    ResetDefaults();
    Folders.StartFolder = ShortStr(start);
    int version = 0;
    ASSERT_TRUE(LoadFrom(copy, version));
    EXPECT_EQ(UpperShort(ShellSettings.DatabaseOptionsFile).Str(), UpperShort(ShortStr(c.file)).Str()) << c.file;
  }
  UnloadEnvPlugin();
}

TEST_F(ConfigFile, CurrentLayoutValuesLandWhereTheyBelong) {
  WriteFile(path, CurrentLayoutFile(6));
  int version = 0;
  ASSERT_TRUE(LoadFrom(path, version));
  const TShellSettings& s = ShellSettings;
  EXPECT_EQ(s.ProgramOptions.WorkPlace, 7);
  EXPECT_EQ(s.ProgramOptions.ShellFlags, 0x41);
  EXPECT_EQ(s.StartOptions[4], 'D');
  EXPECT_EQ(s.JournalOptions.PeriodFirst, NewYearDay(2020));
  EXPECT_EQ(s.PeriodOptions.PeriodKind, 3);
  EXPECT_EQ(s.ClosedPeriodDate, NewYearDay(2019));
  // The number format reaches the amount texts and the number fields.
  EXPECT_EQ(MoneyFieldWidth(), MoneyDisplayWidth(15, 0));
  EXPECT_EQ(FormatQuantity(1.23456).Str(), "1.235");
  EXPECT_EQ(NumberFormatFlags(), 0x15);
  EXPECT_EQ(s.ExchangePassword, "PW12345678");
  EXPECT_EQ(Folders.TypicalOpsFolder, "TOPS");  // a file setting becomes its folder
  EXPECT_EQ(Folders.BlankFolders, "B1;B2");
  EXPECT_TRUE(ConfigObjects->PostingFilter.IsSwitchedOn());
  EXPECT_EQ(ConfigObjects->FundsMovement.AccountCode(), "62.01");
  const TZOForm& kind4 = ConfigObjects->Forms[4];
  EXPECT_EQ(kind4.Name, "KIND4");
  EXPECT_EQ(kind4.Accounts, "A;B");
  EXPECT_EQ(kind4.Options, 4163);
  EXPECT_EQ(kind4.Level1, 5);
  EXPECT_EQ(kind4.Level2, 6);
  EXPECT_EQ(kind4.Kind, 4);
  EXPECT_EQ(kind4.PeriodKind, 3);
  EXPECT_EQ(kind4.Reserved[31], 0x5A);
  // Each tip read goes in front: the list holds the file's tips reversed.
  ASSERT_EQ(s.Tips.size(), 2u);
  EXPECT_EQ(s.Tips[0].Name, "TIP_B");
  EXPECT_EQ(s.Tips[1].Name, "TIP_A");
  EXPECT_EQ(s.Tips[1].Showings, 3);
  // The database options path of a network file, expanded.
  EXPECT_NE(s.DatabaseOptionsFile.View().find("BASE\\LVW.DCF"), std::string_view::npos);
  EXPECT_NE(s.DatabaseOptionsFile.View().find(':'), std::string_view::npos);
}

TEST_F(ConfigFile, OldLayoutBuildsFormsAndRequisites) {
  WriteFile(path, OldLayoutFile(3));
  int version = 0;
  ASSERT_TRUE(LoadFrom(path, version));
  EXPECT_EQ(Folders.TypicalOpsFolder, "OLDTOP");
  EXPECT_EQ(ShellSettings.ExchangePassword, "OLDPW");
  EXPECT_EQ(ShellSettings.ProgramOptions.WorkPlace, 3);
  ASSERT_EQ(ZOFormList.Count(), 1);
  const TZOForm& form = *ZOFormList.At(0);
  EXPECT_EQ(form.Accounts, "L1;L2");
  EXPECT_EQ(form.PeriodKind, 3);  // style 2 becomes 3
  EXPECT_EQ(form.Options, 12);
  EXPECT_NE(form.Name.View().find(" N 12"), std::string_view::npos);
  EXPECT_TRUE(ZOFormList.Modified);
  EXPECT_EQ(ConfigObjects->Forms[2].Accounts, "HEAD");
  EXPECT_EQ(ConfigObjects->Forms[2].Level1, 1);
  EXPECT_EQ(ConfigObjects->Forms[3].Accounts, "KIND3");
  // The second requisite has a kind outside 5 and 6: no comment follows.
  ASSERT_EQ(ConfigObjects->OldRequisites.size(), 2u);
  EXPECT_EQ(ConfigObjects->OldRequisites[0].Comment, "tax id");
  EXPECT_EQ(ConfigObjects->OldRequisites[1].Kind, 9);
  EXPECT_EQ(ShellSettings.ObsoleteText, "OLDTEXT");
  ResetDefaults();
  WriteFile(path, OldLayoutFile(1));
  ASSERT_TRUE(LoadFrom(path, version));
  EXPECT_TRUE(ShellSettings.ExchangePassword.Empty());  // none before index 2
}

TEST_F(ConfigFile, ReservedHeadWordsDropStylesAndTips) {
  WriteFile(path, CurrentLayoutFile(7, true));
  int version = 0;
  EXPECT_TRUE(LoadFrom(path, version));
  EXPECT_EQ(ShellSettings.Head.TableStyleA, 0);
  EXPECT_EQ(ShellSettings.Head.TableStyleB, 0);
  EXPECT_TRUE(ShellSettings.Tips.empty());
  EXPECT_EQ(ShellSettings.KeptText, "KEPT");
}

TEST_F(ConfigFile, AFileEndingAfterTheNumberFormatKeepsTheFolderDefaults) {
  std::string data = CurrentLayoutFile(4, false, false);
  // Cut right after the two skipped texts that follow the number format.
  size_t cut = data.find(std::string("\x08OBSOLETE", 9));
  ASSERT_NE(cut, std::string::npos);
  data.resize(cut + 9 + 1);
  WriteFile(path, data);
  int version = 0;
  EXPECT_TRUE(LoadFrom(path, version));
  EXPECT_EQ(Folders.BlankFolders, "BLANKS");
  EXPECT_EQ(Folders.LibraryFolder, "PROJECT");
  EXPECT_EQ(ShellSettings.ProgramOptions.WorkPlace, 7);  // read before the end stays
}

TEST_F(ConfigFile, TruncatedAndMutatedFilesNeverCrashNorAsk) {
  for (int version : {2, 3, 5, 7}) {
    std::string valid = version >= 4 ? CurrentLayoutFile(version) : OldLayoutFile(version);
    // Data after the two texts that follow the number format is optional.
    size_t optional = version >= 4 ? valid.find(std::string("\x08OBSOLETE", 9)) : valid.size();
    for (size_t length = 0; length < valid.size(); ++length) {
      ResetDefaults();
      WriteFile(path, valid.substr(0, length));
      int read = 0;
      bool loaded = LoadFrom(path, read);
      if (length < optional) EXPECT_FALSE(loaded) << "version " << version << " cut at " << length;
    }
    std::mt19937 random(1234 + version);
    for (int round = 0; round < 150; ++round) {
      std::string data = valid;
      for (int flips = 0; flips < 4; ++flips)
        data[random() % data.size()] = char(random() & 0xFF);
      ResetDefaults();
      WriteFile(path, data);
      int read = 0;
      LoadFrom(path, read);
    }
  }
  EXPECT_EQ(BoxCount, 0);
}

TEST_F(ConfigFile, UnknownHeaderChangesNothing) {
  WriteFile(path, Bytes().Text("something else").Fill(0, 40).data);
  int version = 0;
  EXPECT_FALSE(LoadFrom(path, version));
  EXPECT_EQ(version, 5);
  EXPECT_EQ(ShellSettings.ProgramOptions.OptionFlags, 0x0011);
}

TEST_F(ConfigFile, SwitchNameGetsItsExtensionAndTheSearchFallsBackWithANotice) {
  SetConfigFileName(ShortStr("MYCONF"));
  EXPECT_EQ(Folders.ConfigSwitch, "MYCONF.CFG");
  SetConfigFileName(ShortStr(""));
  ShortStr target;
  ConfigFilePath(target);
  EXPECT_NE(target.View().find("DERE8.CFG"), std::string_view::npos);
}

// The save at shutdown with each file step failing in turn: the old file
// stays whole, or the new one is; nothing is left beside it.
TEST_F(ConfigFile, ASaveWithEachStepFailingLeavesTheOldFileOrTheNewWhole) {
  WriteFile(path, CurrentLayoutFile(6));
  int read = -1;
  ASSERT_TRUE(LoadFrom(path, read));
  const std::string old = ReadWholeFile(path);
  // The global filter's preset goes to a folder that is there.
  const ShortStr savedPreset = ConfigObjects->PostingFilter.PresetFile;
  const std::string preset = TempFolder() + "lv_cfg_preset.FLT";
  ConfigObjects->PostingFilter.PresetFile = ShortStr(preset);
  ASSERT_TRUE(SaveConfigFile(ShortStr(copy)));
  const std::string fresh = ReadWholeFile(copy);
  ASSERT_NE(fresh, old);
  const std::string beside = path.substr(0, path.size() - 3) + "T$$";
  const int steps = failing_writes::EachStepFailingInTurn(
      [&] { WriteFile(path, old); },
      [&] { return SaveConfigFile(ShortStr(path)); },
      [&](bool succeeded, bool failed) {
        // The global filter's preset is written first, and its failure
        // does not stop the configuration; it is told with the exit's saves.
        const bool presetFailed = failed && failing_writes::failed.find(".FLT") != std::string::npos;
        EXPECT_EQ(LastFilterPresetSave().Failed(), presetFailed) << failing_writes::failed;
        EXPECT_EQ(succeeded, !failed || presetFailed) << failing_writes::failed;
        EXPECT_EQ(ReadWholeFile(path), succeeded ? fresh : old) << failing_writes::failed;
        EXPECT_EQ(GetFileAttributesA(beside.c_str()), INVALID_FILE_ATTRIBUTES) << failing_writes::failed;
        if (presetFailed) {
          EXPECT_NE(LastFilterPresetSave().KeptCopy, "");
          DeleteFileA(LastFilterPresetSave().KeptCopy.c_str());
        }
      });
  EXPECT_EQ(steps, 4);  // the preset and the configuration: each beside, then swapped in
  ConfigObjects->PostingFilter.PresetFile = savedPreset;
  DeleteFileA(preset.c_str());
}

// A script's save of the configuration that fails is told, with where its
// changes were kept, as the exit's saves are; not dropped.
TEST_F(ConfigFile, AScriptsFailedSaveIsTold) {
  WriteFile(path, CurrentLayoutFile(6));
  int read = -1;
  ASSERT_TRUE(LoadFrom(path, read));
  const std::string old = ReadWholeFile(path);
  Folders.ConfigSwitch = ShortStr(path);
  BindScriptControlServices();
  // every write refused but the copy's beside the file
  FileStepAllowed = [](const std::string& name) { return name.find(".NEW") != std::string::npos; };
  BoxCount = 0;
  BuiltinHost.SaveConfiguration();
  FileStepAllowed = nullptr;
  EXPECT_EQ(BoxCount, 1);
  EXPECT_EQ(ReadWholeFile(path), old);
  EXPECT_NE(ReadWholeFile(path + ".NEW"), "");
  DeleteFileA((path + ".NEW").c_str());
  BuiltinHost.SaveConfiguration = nullptr;
}

TEST_F(ConfigFile, SaveFailureLeavesTheOldFileAlone) {
  WriteFile(path, "old contents");
  std::string bad = TempFolder() + "no_such_folder_lv\\x.cfg";
  EXPECT_FALSE(SaveConfigFile(ShortStr(bad)));
  EXPECT_EQ(ReadWholeFile(path), "old contents");
}

// ---------------------------------------------------------------- folders --

TEST_F(ConfigFile, FoldersResolveByTheirBase) {
  ShellSettings.DatabaseOptionsFile = ShortStr("C:\\BASE\\LVW.DCF");
  ShortStr out;
  Folders.LibraryFolder = ShortStr("D:\\LIBS");
  ShellSettings.ProgramOptions.OptionFlags |= kOptionLibrariesOnDatabase;
  GetLibraryPath(out);
  EXPECT_EQ(out, "D:\\LIBS");  // absolute ignores both bits
  Folders.LibraryFolder = ShortStr("LIBS");
  GetLibraryPath(out);
  EXPECT_EQ(out, "C:\\BASE\\LIBS");
  // The common bit without a common folder: relative, then expanded.
  ShellSettings.ProgramOptions.OptionFlags &= uint16_t(~kOptionLibrariesOnDatabase);
  ShellSettings.ProgramOptions.CommonFolderFlags = kCommonLibraries;
  GetLibraryPath(out);
  char current[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, current);
  EXPECT_EQ(out.Str(), std::string(current) + (current[std::strlen(current) - 1] == '\\' ? "" : "\\") + "LIBS");
  Folders.CommonFolder = ShortStr("C:\\COMMON");
  GetLibraryPath(out);
  EXPECT_EQ(out, "C:\\COMMON\\LIBS");
  // Lists: relative entries under the base, an empty list is the base; the
  // resolved entries are the plug-in's string lists 1 (blanks) and 2
  // (archives) as well.
  ASSERT_TRUE(LoadEnvPlugin());
  ShellSettings.ProgramOptions.OptionFlags |= kOptionBlanksOnDatabase;
  SetBlankFolders(ShortStr(" A ; D:\\B "));
  ASSERT_EQ(BlankPathCount(), 2);
  GetBlankPath(0, out);
  EXPECT_EQ(out, "C:\\BASE\\A");
  GetBlankPath(1, out);
  EXPECT_EQ(out, "D:\\B");
  ASSERT_EQ(EnvSLGetSize(kBlankFoldersList), 2);
  EXPECT_STREQ(EnvSLGetItem(kBlankFoldersList, 0), "C:\\BASE\\A");
  EXPECT_STREQ(EnvSLGetItem(kBlankFoldersList, 1), "D:\\B");
  SetBlankFolders(ShortStr(""));
  ASSERT_EQ(BlankPathCount(), 1);
  GetBlankPath(0, out);
  EXPECT_EQ(out, "C:\\BASE");
  EXPECT_FALSE(GetBlankPath(5, out));
  ASSERT_EQ(EnvSLGetSize(kBlankFoldersList), 1);
  EXPECT_STREQ(EnvSLGetItem(kBlankFoldersList, 0), "C:\\BASE");
  SetArchiveFolders(ShortStr("X"));
  ASSERT_EQ(EnvSLGetSize(kArchiveFoldersList), 1);
  EXPECT_STREQ(EnvSLGetItem(kArchiveFoldersList, 0), (std::string(current) + "\\X").c_str());
  UnloadEnvPlugin();
}

TEST_F(ConfigFile, DeployIniGivesTheCommonAndInterfaceFolders) {
  std::string folder = TempFolder() + "lv_deploy_test";
  CreateDirectoryA(folder.c_str(), nullptr);
  std::string ini = folder + "\\deploy.ini";
  WriteFile(ini, "[Folders]\r\nCommon=C:\\SHARED\r\nUIConfig=ui\r\nUIImages= img \r\n[Relative]\r\nUIConfig= common \r\n");
  Folders.StartFolder = ShortStr(folder);
  ReadDeployIni();
  EXPECT_EQ(Folders.CommonFolder, "C:\\SHARED");
  ShortStr out;
  GetUiConfigFolder(out);
  EXPECT_EQ(out, "C:\\SHARED\\ui");
  UiConfigFilePath(ShortStr("LVMENU.INI"), out);
  EXPECT_EQ(out, "C:\\SHARED\\ui\\LVMENU.INI");
  GetUiImagesFolder(out);  // "Current": against the current folder
  EXPECT_NE(out.View().find("\\img"), std::string_view::npos);
  EXPECT_EQ(out.View().find("SHARED"), std::string_view::npos);
  Folders.DeployModes |= kDeployBlankImages;
  GetBlankImagesFolder(out);  // not set, mode Common: the common folder
  EXPECT_EQ(out, "C:\\SHARED");
  DeleteFileA(ini.c_str());
  RemoveDirectoryA(folder.c_str());
}

// The blanks' pictures with relative names are found in the BlankImages
// folder that deploy.ini gives, once the shell's bindings are in place.
TEST_F(ConfigFile, DeployIniBlankImagesFolderIsWhereBlanksFindTheirPictures) {
  const ImageFolderLookup savedLookup = BlankImagesFolderSource;
  std::string folder = TempFolder() + "lv_deploy_images";
  CreateDirectoryA(folder.c_str(), nullptr);
  std::string ini = folder + "\\deploy.ini";
  WriteFile(ini, "[Folders]\r\nCommon=C:\\SHARED\r\nBlankImages=pics\r\n[Relative]\r\nBlankImages=Common\r\n");
  Folders.StartFolder = ShortStr(folder);
  ReadDeployIni();
  BindBlankNeighbours();
  EXPECT_EQ(ImageFullPath("LOGO.BMP"), "C:\\SHARED\\pics\\LOGO.BMP");
  EXPECT_EQ(ImageFullPath("D:\\ART\\LOGO.BMP"), "D:\\ART\\LOGO.BMP");
  BlankImagesFolderSource = savedLookup;
  DeleteFileA(ini.c_str());
  RemoveDirectoryA(folder.c_str());
}

// The funds movement settings record alone, in each stored form: a long
// code survives the current form, a cut stream is refused with the record
// unchanged, and mutated bytes never give a code longer than 50.
TEST(FundsMovementSettings, EveryFormReadsAndRefusesWhatIsBroken) {
  auto streamOf = [](const std::string& bytes) {
    TBaseStream* stream = TGlobalMemoryStream::Init(0, 256);
    stream->Write(bytes.data(), uint16_t(bytes.size()));
    stream->Seek(0);
    return stream;
  };
  auto bytesOf = [](TBaseStream& stream) {
    std::string bytes(size_t(stream.Size()), '\0');
    stream.Seek(0);
    stream.Read(bytes.data(), uint16_t(bytes.size()));
    return bytes;
  };
  const std::string longCode = "62/01/" + std::string(44, 'X');
  TFundsMovementSettings written;
  written.Record.First = 9000;
  written.Record.Last = 9031;
  written.SetAccountCode(ShortStr(longCode));
  TBaseStream* out = TGlobalMemoryStream::Init(0, 256);
  ASSERT_TRUE(written.StoreToStream(*out));
  const std::string current = bytesOf(*out);
  DisposeObject(out);
  // Version 5: the two days, the code in 14 bytes, 32 more; version 3: the code.
  std::string v5 = std::string("\x28\x23\x47\x23", 4) + std::string("\x05" "62/01", 6) + std::string(8, '\0') +
                   std::string(32, '\x11');
  std::string v3 = std::string("\x05" "62/01", 6);
  const struct {
    int Version;
    std::string Bytes;
    std::string Code;
  } forms[] = {{6, current, longCode}, {5, v5, "62/01"}, {3, v3, "62/01"}};
  for (const auto& form : forms) {
    TFundsMovementSettings read;
    TBaseStream* in = streamOf(form.Bytes);
    EXPECT_TRUE(read.LoadFromStream(*in, form.Version)) << form.Version;
    DisposeObject(in);
    EXPECT_EQ(read.AccountCode().Str(), form.Code) << form.Version;
    if (form.Version == 6) {
      EXPECT_EQ(read.Record.First, 9000);
      EXPECT_EQ(read.Record.Last, 9031);
    }
    for (size_t length = 0; length < form.Bytes.size(); ++length) {
      TFundsMovementSettings cut;
      cut.SetAccountCode(ShortStr("kept"));
      const TFundsMovementRecord before = cut.Record;
      TBaseStream* part = streamOf(form.Bytes.substr(0, length));
      EXPECT_FALSE(cut.LoadFromStream(*part, form.Version)) << form.Version << " cut at " << length;
      DisposeObject(part);
      EXPECT_EQ(std::memcmp(&cut.Record, &before, sizeof before), 0) << form.Version << " cut at " << length;
    }
    std::mt19937 random(77 + form.Version);
    for (int round = 0; round < 200; ++round) {
      std::string data = form.Bytes;
      for (int flips = 0; flips < 3; ++flips) data[random() % data.size()] = char(random() & 0xFF);
      TFundsMovementSettings mutated;
      TBaseStream* in2 = streamOf(data);
      mutated.LoadFromStream(*in2, form.Version);
      DisposeObject(in2);
      EXPECT_LE(mutated.AccountCode().Length(), 50);
      EXPECT_LE(mutated.Record.Code[0], 50);
    }
  }
}

namespace {

std::string FormsBytes(const TZOFormList& list) {
  std::unique_ptr<TGlobalMemoryStream> memory(TGlobalMemoryStream::Init(4096, 4096));
  EXPECT_TRUE(StoreZOFormFile(*memory, list));
  const std::vector<uint8_t> bytes = memory->Contents();
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// A damaged LV.ZOF is kept as LV.ZOF.BAK before anything can replace it;
// the forms go back to the file they were read from, whatever the current
// folder at shutdown, and a save with each file step failing in turn
// leaves the old file or the new one whole; a file another work place
// saved meanwhile is not overwritten.
TEST_F(ConfigFile, JournalOrderFormsAreSavedWhereTheyWereReadAndADamagedFileIsKept) {
  const std::string home = TempFolder() + "lv_zof_home", elsewhere = TempFolder() + "lv_zof_elsewhere";
  const std::string file = home + "\\LV.ZOF", strayFile = elsewhere + "\\LV.ZOF";
  CreateDirectoryA(home.c_str(), nullptr);
  DeleteFileA(strayFile.c_str());
  CreateDirectoryA(elsewhere.c_str(), nullptr);
  char old[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, old);
  ASSERT_TRUE(SetCurrentDirectoryA(home.c_str()));
  TZOFormList one;
  one.Insert(TZOForm::CreateNew(0));
  const std::string valid = FormsBytes(one);
  const std::string damaged = valid.substr(0, valid.size() - 5);
  WriteFile(file, damaged);
  EXPECT_FALSE(LoadJournalOrderForms());
  EXPECT_EQ(ReadWholeFile(file + ".BAK"), damaged);

  ASSERT_TRUE(SetCurrentDirectoryA(elsewhere.c_str()));
  ZOFormList.Insert(TZOForm::CreateNew(1));
  const std::string whole = FormsBytes(ZOFormList);
  const int steps = failing_writes::EachStepFailingInTurn(
      [&] {
        WriteFile(file, damaged);
        SetCurrentDirectoryA(home.c_str());
        LoadJournalOrderForms();
        SetCurrentDirectoryA(elsewhere.c_str());
        ZOFormList.Modified = true;
      },
      [] { return SaveJournalOrderForms(ShortStr()).Saved(); },
      [&](bool succeeded, bool) {
        EXPECT_EQ(ReadWholeFile(file), succeeded ? whole : damaged) << failing_writes::failed;
        EXPECT_EQ(ZOFormList.Modified, !succeeded);
        // (a failed save keeps its copy beside, under a name no later copy takes)
        DeleteFileA((file + ".NEW").c_str());
      });
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(GetFileAttributesA(strayFile.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(ReadWholeFile(file + ".BAK"), damaged);

  // Another work place sharing the folder saves its forms meanwhile: they
  // stay, this one's go beside them and the user is told.
  ZOFormList.Insert(TZOForm::CreateNew(2));
  ZOFormList.Modified = true;
  const std::string ours = FormsBytes(ZOFormList);
  WriteFile(file, valid);
  BoxCount = 0;
  const TSaveResult refused = SaveJournalOrderForms(ShortStr());
  EXPECT_TRUE(refused.Failed());
  EXPECT_EQ(refused.KeptCopy, file + ".NEW");
  EXPECT_EQ(BoxCount, 1);
  EXPECT_EQ(ReadWholeFile(file), valid);
  EXPECT_EQ(ReadWholeFile(file + ".NEW"), ours);

  // The forms left unsaved here are not the next test's to save.
  ZOFormList.Modified = false;
  SetCurrentDirectoryA(old);
  for (const std::string& name : {file, file + ".BAK", file + ".NEW", strayFile}) DeleteFileA(name.c_str());
  RemoveDirectoryA(home.c_str());
  RemoveDirectoryA(elsewhere.c_str());
}

// A file damaged in its second form: the first stays in use, the user is
// told, and the damaged file is kept as LV.ZOF.BAK before any save; the
// next save writes the forms in use, the .BAK stays.
TEST_F(ConfigFile, ADamagedFormsFileKeepsTheFormsBeforeTheDamage) {
  const std::string home = TempFolder() + "lv_zof_partly";
  const std::string file = home + "\\LV.ZOF";
  CreateDirectoryA(home.c_str(), nullptr);
  char old[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, old);
  ASSERT_TRUE(SetCurrentDirectoryA(home.c_str()));
  TZOFormList two;
  two.Insert(TZOForm::CreateNew(0));
  two.Insert(TZOForm::CreateNew(1));
  const std::string valid = FormsBytes(two);
  const std::string damaged = valid.substr(0, valid.size() - 5);
  WriteFile(file, damaged);
  TakeQueuedNotices();
  EXPECT_FALSE(LoadJournalOrderForms());
  ASSERT_EQ(ZOFormList.Count(), 1);
  EXPECT_EQ(*ZOFormList.At(0), *two.At(0));
  EXPECT_EQ(ReadWholeFile(file + ".BAK"), damaged);
  const std::vector<std::string> notices = TakeQueuedNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find(LoadResString(kTextZofPartlyRead).Str()), std::string::npos) << notices[0];
  ZOFormList.Modified = true;
  EXPECT_TRUE(SaveJournalOrderForms(ShortStr()).Saved());
  EXPECT_EQ(ReadWholeFile(file + ".BAK"), damaged);
  // Unchanged forms have nothing to save, which is no failure.
  const TSaveResult again = SaveJournalOrderForms(ShortStr());
  EXPECT_FALSE(again.Failed());
  EXPECT_FALSE(again.Saved());
  SetCurrentDirectoryA(old);
  for (const std::string& name : {file, file + ".BAK"}) DeleteFileA(name.c_str());
  RemoveDirectoryA(home.c_str());
}
