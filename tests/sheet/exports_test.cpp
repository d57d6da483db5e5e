// The application queries and result codes of lvsheet.dll, through its real
// exports. The office suite and the Excel and Word stand-ins are found
// when the test set-up has registered their servers.
#include <objbase.h>

#include <gtest/gtest-spi.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "sheet_library.h"
#include "tests/sheet/office_servers.h"

namespace {

const uint32_t kWordListLength = 35;  // ".doc|.dot|.docx|.docm|.dotx|.dotm|" and NUL

}  // namespace

// The office tests under ./lv test (which sets LV_TEST_HARNESS) fail when a
// server is missing from the prefix; run by hand without it they skip.
TEST(OfficeServers, AMissingServerFailsUnderTheHarnessAndSkipsByHand) {
  const char* held = std::getenv("LV_TEST_HARNESS");
  const std::string saved = held ? held : "";
  struct Case {
    const char* harness;  // "" unsets it
    bool registered;
    testing::TestPartResult::Type expected;
  } cases[] = {
      {"1", false, testing::TestPartResult::kFatalFailure},
      {"", false, testing::TestPartResult::kSkip},
      {"0", false, testing::TestPartResult::kSkip},
      {"1", true, testing::TestPartResult::kSuccess},
  };
  for (const Case& c : cases) {
    _putenv_s("LV_TEST_HARNESS", c.harness);
    testing::TestPartResultArray results;
    {
      testing::ScopedFakeTestPartResultReporter reporter(
          testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
      [&] { LV_REQUIRE_SERVER(c.registered, "office suite"); }();
    }
    if (c.expected == testing::TestPartResult::kSuccess) {
      EXPECT_EQ(results.size(), 0) << c.harness;
      continue;
    }
    ASSERT_EQ(results.size(), 1) << c.harness;
    EXPECT_EQ(results.GetTestPartResult(0).type(), c.expected) << c.harness;
    EXPECT_NE(std::string(results.GetTestPartResult(0).message()).find("office suite"), std::string::npos);
  }
  _putenv_s("LV_TEST_HARNESS", saved.c_str());
}

TEST(SheetExports, LibraryIsLoadedByNameAndExportsEveryEntry) {
  ASSERT_NE(SheetLibrary::Module(), nullptr);
  const char* names[] = {"tblx_DetectAppA", "tblx_ExportTableW", "tblx_FillChartTemplateA", "tblx_SsAllocA",
                         "tblx_SsSetEntryExtent", "tblx_SsGetLastErrorW", "tblx_DetectTaskTypeByXMLW"};
  for (const char* name : names) EXPECT_NE(GetProcAddress(SheetLibrary::Module(), name), nullptr) << name;
}

TEST(SheetExports, DetectAppAnswersPerApplicationWithoutFailing) {
  auto detectA = SHEET_EXPORT(tblx_DetectAppA);
  auto detectW = SHEET_EXPORT(tblx_DetectAppW);
  const int office = OfficeSuiteRegistered() ? 0 : 2;
  const int excel = ExcelRegistered() ? 0 : 2;
  const int word = WordRegistered() ? 0 : 2;
  struct Case {
    const char* name;
    int expected;
  } cases[] = {
      {"EXCEL", excel}, {"excel", excel}, {"WORD", word}, {"OPENOFFICE CALC", office}, {"OpenOffice Writer", office},
      {"XML", 0},   {"xml", 0},   {"DEFAULT", 0}, {"default", 0}, {"LOTUS", 3}, {"", 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detectA(c.name), c.expected) << c.name;
    std::wstring wide(c.name, c.name + std::strlen(c.name));
    EXPECT_EQ(detectW(wide.c_str()), c.expected) << c.name;
  }
  EXPECT_EQ(detectA(nullptr), 3);
}

TEST(SheetExports, ExtensionListsAreAskedForTheirLengthThenCopied) {
  auto listA = SHEET_EXPORT(tblx_GetAppExtListA);
  auto listW = SHEET_EXPORT(tblx_GetAppExtListW);
  uint32_t length = 0;
  EXPECT_EQ(listW(L"word", nullptr, &length), 0);
  EXPECT_EQ(length, kWordListLength);
  wchar_t wide[64] = {};
  length = 10;  // too short: nothing copied, the length still told
  EXPECT_EQ(listW(L"WORD", wide, &length), 0);
  EXPECT_EQ(wide[0], L'\0');
  EXPECT_EQ(length, kWordListLength);
  EXPECT_EQ(listW(L"WORD", wide, &length), 0);
  EXPECT_STREQ(wide, L".doc|.dot|.docx|.docm|.dotx|.dotm|");

  char narrow[64] = {};
  length = sizeof(narrow);
  EXPECT_EQ(listA("OPENOFFICE CALC", narrow, &length), 0);
  EXPECT_STREQ(narrow, ".ods|.ots|.xlsx|.xlsm|.xltx|.xltm|.xls|.xlt|");
  EXPECT_EQ(length, 45u);

  EXPECT_EQ(listA("XML", narrow, &length), 8);  // no list
  EXPECT_EQ(listA("LOTUS", narrow, &length), 8);
  EXPECT_EQ(listA("EXCEL", narrow, nullptr), 8);
  EXPECT_EQ(listA(nullptr, narrow, &length), 8);
}

TEST(SheetExports, RevealDefaultAppChoosesXmlOnlyWhereTheKindAllowsIt) {
  auto revealA = SHEET_EXPORT(tblx_RevealDefaultAppA);
  auto revealW = SHEET_EXPORT(tblx_RevealDefaultAppW);
  // Registered Excel, then the office suite, come before XML; without them
  // XML is chosen where the kind allows and nothing otherwise.
  const bool office = OfficeSuiteRegistered();
  const bool excel = ExcelRegistered();
  const char* first = excel ? "EXCEL" : office ? "OPENOFFICE CALC" : "XML";
  const uint32_t firstLength = static_cast<uint32_t>(std::strlen(first)) + 1;
  char name[16] = {};
  uint32_t length = sizeof(name);
  EXPECT_EQ(revealA(2, nullptr, name, &length), 0);  // template fill: any application
  EXPECT_STREQ(name, first);
  EXPECT_EQ(length, firstLength);

  wchar_t wide[16] = {};
  length = 2;  // too short: nothing copied, still true
  EXPECT_EQ(revealW(3, L"", wide, &length), 0);
  EXPECT_EQ(wide[0], L'\0');
  EXPECT_EQ(length, firstLength);

  const int noXml = office || excel ? 0 : 3;
  length = sizeof(name);
  EXPECT_EQ(revealA(1, nullptr, name, &length), noXml);  // a table export never goes to XML
  EXPECT_EQ(revealA(5, nullptr, name, &length), noXml);
  EXPECT_EQ(revealA(2, "report.ott", name, &length), office ? 0 : 3);  // only the office suite lists .ott
  EXPECT_EQ(revealA(2, nullptr, name, nullptr), 8);
}

TEST(SheetExports, DetectTaskTypeNeedsAnOutputAndAnExistingFile) {
  auto detectA = SHEET_EXPORT(tblx_DetectTaskTypeByXMLA);
  auto detectW = SHEET_EXPORT(tblx_DetectTaskTypeByXMLW);
  int type = -1;
  EXPECT_EQ(detectA("missing.xml", nullptr), 8);
  EXPECT_EQ(detectA("no-such-file.xml", &type), 10);
  EXPECT_EQ(detectW(nullptr, &type), 10);
  EXPECT_EQ(detectW(L".", &type), 10);  // a folder
  EXPECT_EQ(type, -1);
}

TEST(SheetExports, ExportCallsReportEachFailureOfTheCallerWithItsCode) {
  auto table = SHEET_EXPORT(tblx_ExportTableA);
  auto tableW = SHEET_EXPORT(tblx_ExportTableW);
  auto fill = SHEET_EXPORT(tblx_FillTemplateA);
  EXPECT_EQ(table("LOTUS", nullptr, nullptr, nullptr), 3);
  // DEFAULT: Excel where registered (an absent record is an empty table it
  // exports without saving), else the office suite's Calc where registered
  // (refused here for its malformed options before it starts), otherwise no
  // spreadsheet application.
  if (ExcelRegistered()) {
    EXPECT_EQ(table("DEFAULT", nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(tableW(L"excel", nullptr, nullptr, nullptr), 0);
  } else {
    EXPECT_EQ(table("DEFAULT", nullptr, nullptr, "out.ods>"), OfficeSuiteRegistered() ? 9 : 3);
  }
  EXPECT_EQ(table("XML", nullptr, nullptr, "out.xml>"), 9);
  EXPECT_EQ(table("XML", nullptr, nullptr, "out.xml>>CLOSE"), 9);
  EXPECT_EQ(tableW(L"XML", nullptr, nullptr, L"out.xml>SAVE"), 9);
  // Word refuses a table once it is reached; one it cannot start is a COM failure.
  EXPECT_EQ(tableW(L"WORD", nullptr, nullptr, nullptr), WordRegistered() ? 5 : 1);
  // DEFAULT for a .docx template: Word where registered, else the suite's
  // Writer; neither makes a document from a template that does not exist.
  EXPECT_EQ(fill("DEFAULT", "report.docx", nullptr, nullptr, nullptr),
            WordRegistered() ? 1 : OfficeSuiteRegistered() ? 8 : 3);
}

TEST(SheetExports, XmlTaskFileErrorsAreCodeTen) {
  auto fromXmlA = SHEET_EXPORT(tblx_ExportTableFromXMLA);
  auto fromXmlW = SHEET_EXPORT(tblx_ExportTableFromXMLW);
  EXPECT_EQ(fromXmlA("XML", nullptr, "no-such-task.xml", "t.xml"), 10);
  EXPECT_EQ(fromXmlW(L"XML", nullptr, nullptr, L"t.xml"), 10);
  EXPECT_EQ(fromXmlW(L"XML", nullptr, L".", L"t.xml"), 10);
}
