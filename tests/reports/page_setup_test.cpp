// The page setup record: INI and stream forms, comparison, description.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/app_ini.h"
#include "core/global_memory_stream.h"
#include "core/res_text.h"
#include "core/save_result.h"
#include "reports/chart_services.h"
#include "reports/page_setup.h"
#include "reports/printer_settings.h"

namespace {

using StreamPtr = std::unique_ptr<TGlobalMemoryStream>;

StreamPtr StreamOf(const std::vector<uint8_t>& bytes) {
  StreamPtr s(TGlobalMemoryStream::Init(0, 64));
  if (!bytes.empty()) s->Write(bytes.data(), static_cast<uint16_t>(bytes.size()));
  s->Seek(0);
  return s;
}

std::vector<uint8_t> BytesOf(TGlobalMemoryStream& s) {
  std::vector<uint8_t> bytes(static_cast<size_t>(s.Size()));
  s.Seek(0);
  if (!bytes.empty()) s.Read(bytes.data(), static_cast<uint16_t>(bytes.size()));
  return bytes;
}

TPageSetup Make(uint16_t l, uint16_t t, uint16_t r, uint16_t b, uint16_t scale, uint32_t flags) {
  TPageSetup p;
  p.Left = l, p.Top = t, p.Right = r, p.Bottom = b, p.Scale = scale, p.Flags = flags;
  return p;
}

class PageSetupIni : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    IniPath = std::string(folder) + "lv_page_setup_test.ini";
    DeleteFileA(IniPath.c_str());
    saved = AppIniNameQuery;
    AppIniNameQuery = [](ShortStr& name) { name = ShortStr(IniPath); };
  }
  void TearDown() override {
    AppIniNameQuery = saved;
    DeleteFileA(IniPath.c_str());
  }
  static inline std::string IniPath;
  IniNameQuery saved = nullptr;
};

}  // namespace

TEST(PageSetup, DefaultsFollowTheBasicSwitch) {
  TPageSetup p;
  PageSetupDefault(p, true);
  EXPECT_TRUE(PageSetupEqual(p, Make(0, 0, 0, 0, 100, psShowPages)));
  EXPECT_EQ(p.Size, 16);
  PageSetupDefault(p, false);
  EXPECT_TRUE(PageSetupEqual(p, Make(0, 0, 0, 0, 100, 0x00FF0000)));
}

TEST_F(PageSetupIni, RoundTripsAndFallsBackToTheDefaults) {
  const TPageSetup stored = Make(10, 20, 15, 25, 80, psLandscape | psShowPages | psShowDate | psTitlesOnEach);
  TPageSetup full, basicOnes, empty;
  PageSetupDefault(full, false);
  PageSetupDefault(basicOnes, true);

  struct Case {
    const char* name;
    bool saveBasic, loadBasic;
    TPageSetup expected;
  } cases[] = {
      {"full form", false, false, stored},
      // The basic form keeps only page numbers of the show flags.
      {"basic form", true, true, Make(10, 20, 15, 25, 80, psLandscape | psShowPages)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IniEraseSection(ShortStr(IniPath), "Sect");
    PageSetupSave(ShortStr(IniPath), "Sect", stored, c.saveBasic);
    TPageSetup read;
    PageSetupLoad(ShortStr(IniPath), "Sect", read, c.loadBasic, full);
    EXPECT_TRUE(PageSetupEqual(read, c.expected)) << PageSetupDescribe(read).View();
    EXPECT_EQ(read.Size, 16);
  }
  EXPECT_EQ(std::string(IniReadString(ShortStr(IniPath), "Sect", "ShowDate", "none").View()), "none");
  EXPECT_EQ(std::string(IniReadString(ShortStr(IniPath), "Sect", "Horizontal", "").View()), "ON");

  // A section without keys gives the defaults; the basic switch drops the
  // show flags beyond page numbers.
  PageSetupLoad(ShortStr(IniPath), "Nothing", empty, false, full);
  EXPECT_TRUE(PageSetupEqual(empty, full));
  PageSetupLoad(ShortStr(IniPath), "Nothing", empty, true, full);
  EXPECT_TRUE(PageSetupEqual(empty, basicOnes));
}

TEST_F(PageSetupIni, ProgramRecordLivesInThePrinterSection) {
  ProgramPageSetup = Make(5, 6, 7, 8, 90, psShowTime);
  SaveChartSettings();  // the shell's shutdown step
  EXPECT_EQ(AppIniReadInt("Printer", "FieldB", -1), 8);
  ProgramPageSetup = TPageSetup{};
  LoadChartSettings();  // the shell's start-up step
  EXPECT_TRUE(PageSetupEqual(ProgramPageSetup, Make(5, 6, 7, 8, 90, psShowTime)));
}

// The page setup written at exit is one of the exit's saves: a settings
// file that cannot be written is told as the others are, and the record is
// kept beside it, readable as the same section.
TEST_F(PageSetupIni, AFailedSaveOfTheProgramRecordIsToldAndKeptBeside) {
  InitLocaleModule();
  ProgramPageSetup = Make(5, 6, 7, 8, 90, psShowTime);
  const TSaveResult written = SaveChartSettings();
  EXPECT_TRUE(written.Saved());
  EXPECT_EQ(written.File, IniPath);

  // A folder in the settings file's place refuses every write.
  const std::string blocked = IniPath + ".dir";
  CreateDirectoryA(blocked.c_str(), nullptr);
  IniPath = blocked;
  const TSaveResult refused = SaveChartSettings();
  ASSERT_TRUE(refused.Failed());
  EXPECT_EQ(refused.File, blocked);
  ASSERT_FALSE(refused.KeptCopy.empty());
  EXPECT_NE(FailedSavesText({refused}).find(refused.KeptCopy), std::string::npos);
  TPageSetup kept, defaults;
  PageSetupDefault(defaults, false);
  PageSetupLoad(ShortStr(refused.KeptCopy), "Printer", kept, false, defaults);
  EXPECT_TRUE(PageSetupEqual(kept, ProgramPageSetup)) << PageSetupDescribe(kept).View();

  DeleteFileA(refused.KeptCopy.c_str());
  RemoveDirectoryA(blocked.c_str());
  IniPath = IniPath.substr(0, IniPath.size() - 4);
}

namespace {
int PrinterQuestionsAsked = 0;
BOOL WINAPI CountPrinterQuestion(LPPRINTDLGA) {
  ++PrinterQuestionsAsked;
  return FALSE;
}
}  // namespace

// Asking Windows for the default printer is slow; the start-up step leaves
// it to the first print that needs the printer settings.
TEST_F(PageSetupIni, TheStartUpStepAsksForNoPrinterUntilOneIsNeeded) {
  const PrintDialogFunction saved = PrintDialogCall;
  PrintDialogCall = &CountPrinterQuestion;
  PrinterQuestionsAsked = 0;
  DestroyProgramPrinterSettings();
  LoadChartSettings();
  EXPECT_EQ(PrinterQuestionsAsked, 0);
  PrinterSettings();
  PrinterSettings();
  EXPECT_EQ(PrinterQuestionsAsked, 1);
  DestroyProgramPrinterSettings();
  PrintDialogCall = saved;
}

TEST(PageSetup, StreamForms) {
  const std::vector<uint8_t> current = {16, 0, 1, 0, 2, 0, 3, 0, 4, 0, 75, 0, 1, 0, 0x05, 0};
  const TPageSetup fromCurrent = Make(1, 2, 3, 4, 75, 0x00050001);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool oldForm;
    TPageSetup expected;
    int32_t position;  // where the stream stands afterwards
  } cases[] = {
      {"current", current, false, fromCurrent, 16},
      {"old 10-byte form", {1, 0, 2, 0, 3, 0, 4, 0, 75, 0, 0xEE}, true, Make(1, 2, 3, 4, 75, 0), 10},
      {"truncated: scale 100", {16, 0, 1, 0, 2, 0, 3, 0}, false, Make(1, 2, 3, 0, 100, 0), -1},
      {"empty", {}, false, Make(0, 0, 0, 0, 100, 0), -1},
      // A damaged size word does not steer the read: the record keeps its
      // 16 bytes and what follows stays in step.
      {"size word 4", {4, 0, 1, 0, 2, 0, 3, 0, 4, 0, 75, 0, 1, 0, 0x05, 0, 0xAA}, false, fromCurrent, 16},
      {"size word 0xFFFF", {0xFF, 0xFF, 1, 0, 2, 0, 3, 0, 4, 0, 75, 0, 1, 0, 0x05, 0, 0xAA}, false, fromCurrent, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamPtr s = StreamOf(c.bytes);
    TPageSetup read = Make(9, 9, 9, 9, 9, 9);
    read.Size = 3;
    PageSetupRead(*s, read, c.oldForm);
    EXPECT_TRUE(PageSetupEqual(read, c.expected)) << PageSetupDescribe(read).View();
    EXPECT_EQ(read.Size, 16);
    EXPECT_EQ(s->Position(), c.position);
  }

  StreamPtr out = StreamOf({});
  TPageSetup written = fromCurrent;
  written.Size = 99;  // the writer always says 16
  PageSetupWrite(*out, written);
  EXPECT_EQ(BytesOf(*out), current);
}

TEST(PageSetup, EqualityIgnoresTheSizeWordOnly) {
  TPageSetup a = Make(1, 2, 3, 4, 100, psShowPages), b = a;
  b.Size = 0;
  EXPECT_TRUE(PageSetupEqual(a, b));
  uint16_t TPageSetup::*fields[] = {&TPageSetup::Left, &TPageSetup::Top, &TPageSetup::Right, &TPageSetup::Bottom,
                                    &TPageSetup::Scale};
  for (auto f : fields) {
    TPageSetup c = a;
    ++(c.*f);
    EXPECT_FALSE(PageSetupEqual(a, c));
  }
  TPageSetup d = a;
  d.Flags |= psLandscape;
  EXPECT_FALSE(PageSetupEqual(a, d));
}

TEST(PageSetup, DescriptionNamesScaleMarginsOrientationAndPageNumbers) {
  InitLocaleModule();
  EXPECT_EQ(std::string(PageSetupDescribe(Make(10, 20, 15, 25, 80, 0)).View()), "80%, (10, 15, 20, 25)");
  const std::string full = std::string(PageSetupDescribe(Make(1, 2, 3, 4, 100, psLandscape | psShowPages)).View());
  EXPECT_EQ(full, "100%, (1, 3, 2, 4), \xE0\xEB\xFC\xE1\xEE\xEC\xED\xE0\xFF, \xB9 \xF1\xF2\xF0.");
}

TEST(PageSetup, FuzzedStreamsNeverReadPastTheirData) {
  std::mt19937 random(41);
  const std::vector<uint8_t> valid = {16, 0, 1, 0, 2, 0, 3, 0, 4, 0, 75, 0, 1, 0, 0x05, 0};
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> bytes = valid;
    bytes.resize(random() % 20, static_cast<uint8_t>(random()));
    for (int i = 0, n = static_cast<int>(random() % 4); i < n && !bytes.empty(); ++i)
      bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
    StreamPtr s = StreamOf(bytes);
    TPageSetup read;
    const bool oldForm = random() % 2;
    PageSetupRead(*s, read, oldForm);
    EXPECT_EQ(read.Size, 16);
    const int32_t need = oldForm ? 10 : 16;
    if (static_cast<int32_t>(bytes.size()) >= need) {
      ASSERT_EQ(s->Position(), need);
    } else {
      ASSERT_EQ(read.Scale, 100);
    }
  }
}
