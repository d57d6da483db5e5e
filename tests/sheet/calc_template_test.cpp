// Template fills in "OPENOFFICE CALC" through the real exports: a seed
// template written on the Linux side is filled by a real LibreOffice, and
// the stored result is read back without it.
#include <windows.h>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "sheet/tasks/records.h"
#include "sheet_library.h"
#include "tests/sheet/calc_office.h"
#include "tests/unix_shell.h"

using calctest::ClipboardText;
using calctest::SetClipboardText;
using calctest::Fact;
using calctest::Facts;
using calctest::FileBytes;
using calctest::WriteBytes;

namespace {

constexpr int kMutants = 8;

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// A text in the ANSI code page, as lvmain passes it, kept for the program.
const char* Ansi(const wchar_t* text) {
  static std::deque<std::string> kept;
  const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string& out = kept.emplace_back(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out.c_str();
}

bool FileExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The seed template, its pictures, the "^"-in-the-last-column template and
// the mutants, made once per program in a folder of their own.
const std::wstring& SeedFolder() {
  static const std::wstring folder = [] {
    std::wstring path = calctest::TempPath(L"lv_calc_templates\\");
    CreateDirectoryW(path.c_str(), nullptr);
    return path;
  }();
  return folder;
}

std::wstring Seed(const std::wstring& name) { return SeedFolder() + name; }

// Runs the template maker for a suite with so many sheet columns.
bool MakeSeeds(int columns) {
  const std::string command = std::string("/usr/bin/python3 '") + LV_CALC_TEMPLATE_MAKER + "' '" +
                              unix_shell::UnixPath(Narrow(SeedFolder())) + "' " +
                              std::to_string(columns) + " " + std::to_string(kMutants);
  return unix_shell::RunUnixShell(command) && FileExists(Seed(L"fill_template.ods"));
}

// The substitution record of the seed template in lvmain's 8-bit form.
struct SeedSubst {
  std::string picture1, picture2;
  std::vector<tblx::SubstRecordSimpleA> simples;
  const char* rowNames[2] = {"NAME", "SUM"};
  tblx::SubstRecordCellA rowCells[3][2] = {{{0, Ansi(L"Иванов"), 1}, {1, "10", 2}},
                                           {{0, Ansi(L"Петров"), 1}, {1, "20,5", 3}},
                                           {{0, Ansi(L"Сидоров"), 1}, {0, "", 0}}};
  tblx::SubstRecordRowA rows[3] = {{2, rowCells[0]}, {2, rowCells[1]}, {1, rowCells[2]}};
  const char* goneNames[1] = {"gone"};
  const char* oneNames[1] = {"ONE"};
  tblx::SubstRecordCellA oneCell[1] = {{0, Ansi(L"один"), 1}};
  tblx::SubstRecordRowA oneRow[1] = {{1, oneCell}};
  const char* columnNames[1] = {"HEAD"};
  tblx::SubstRecordCellA columnCells[3][1] = {{{0, "c1", 1}}, {{0, "c2", 1}}, {{0, "c3", 1}}};
  tblx::SubstRecordRowA columnRows[3] = {{1, columnCells[0]}, {1, columnCells[1]}, {1, columnCells[2]}};
  tblx::SubstRecordTableA tables[5] = {
      {"[rows]", 2, rowNames, 3, rows},
      {"[none]", 1, goneNames, 0, nullptr},
      {"[one]", 1, oneNames, 1, oneRow},
      {"^[cols]", 1, columnNames, 3, columnRows},
      {"[absent]", 1, oneNames, 2, columnRows},
  };
  tblx::SubstRecordA record = {};

  SeedSubst() : picture1(Narrow(Seed(L"new1.png"))), picture2(Narrow(Seed(L"new2.png"))) {
    simples = {
        {"{date}", "01/02/2024", 5},
        {"{sum}", "1 234,50", 3},
        {"{note}", Ansi(L"первая\r\nвторая\tтри"), 0},
        {"#2:{pos}", Ansi(L"на втором"), 1},
        {"Second:{named}", Ansi(L"по имени"), 1},
        {"#7:{date}", "no such sheet", 1},
        {"Nowhere:{date}", "no such sheet", 1},
        {"@#1", picture1.c_str(), 0},
        {"@Logo", picture2.c_str(), 0},
        {"@Missing", picture2.c_str(), 0},
    };
    record = {static_cast<int32_t>(simples.size()), simples.data(), 5, tables};
  }
  SeedSubst(const SeedSubst&) = delete;
};

class CalcTemplate : public testing::Test {
 protected:
  void SetUp() override {
    LV_REQUIRE_SERVER(OfficeSuiteRegistered(), "office suite");
    ASSERT_TRUE(calctest::Office().IsValid());
    static const bool made = [] {
      // Ask the suite how many columns its sheets have, for the template
      // with a tag in the last one.
      int columns = 0;
      otk::Desktop desktop;
      desktop.Create(calctest::Office());
      otk::PropertyValues arguments;
      arguments.emplace_back(L"Hidden", otk::VBool(true));
      otk::SpreadsheetDocument probe(
          desktop.loadComponentFromURL(L"private:factory/scalc", L"_blank", 0, arguments));
      if (probe.IsValid()) {
        columns = otk::Spreadsheet(probe.getSheets().getByIndex(0).get(), calctest::Office())
                      .getColumns()
                      .getCount();
        probe.close();
      }
      return columns > 0 && MakeSeeds(columns);
    }();
    ASSERT_TRUE(made) << "the seed templates could not be made";
  }
};

TEST_F(CalcTemplate, FillsTagsTablesAndPicturesAndKeepsTheClipboard) {
  auto fillA = SHEET_EXPORT(tblx_FillTemplateA);
  SeedSubst subst;
  const std::wstring templatePath = Seed(L"fill_template.ods");
  const std::string before = FileBytes(templatePath);
  const std::wstring path = calctest::TempPath(L"calc_filled.ods");
  DeleteFileW(path.c_str());
  SetClipboardText(L"буфер пользователя");

  ASSERT_EQ(fillA("OPENOFFICE CALC", Narrow(templatePath).c_str(), nullptr, &subst.record,
                  (Narrow(path) + ">CLOSE").c_str()),
            0);
  EXPECT_EQ(ClipboardText(), L"буфер пользователя");
  EXPECT_EQ(calctest::OpenDocumentsWithSheet(L"Main"), 0) << "CLOSE leaves nothing open";
  EXPECT_EQ(FileBytes(templatePath), before) << "the template itself is not changed";

  Facts facts = calctest::ReadStoredFile(path);
  ASSERT_EQ(Fact(facts, "error"), "-");
  EXPECT_EQ(Fact(facts, "sheets"), "Main|Second");
  struct Expected {
    const char* key;
    const char* value;
  } expected[] = {
      // Simple tags, also inside longer texts; values take the document's
      // separators and the suite types what it reads as a number.
      {"cell.A1.text", "Дата: 01.02.2024"},
      {"cell.B1.type", "float"},
      {"cell.B1.value", "1234.5"},
      // The marked multi-line cell: laid out on two lines, its row made as
      // high as they need, the marker whitened.
      {"cell.A2.text", "первая\\nвторая три"},
      {"cell.A2.back", "#ffffff"},
      {"row.2.optimal", "1"},
      // Three records: the template row and two copies with its height;
      // the tag itself is gone and a missing value clears its placeholder.
      {"cell.A3.text", "-"},
      {"cell.B3.text", "Иванов"},
      {"cell.C3.value", "10"},
      {"cell.D3.text", "Итого: 10"},
      {"cell.B4.text", "Петров"},
      {"cell.C4.value", "20.5"},
      {"cell.B5.text", "Сидоров"},
      {"cell.C5.text", "-"},
      // No records: the row is removed; one record: filled in place.
      {"cell.B6.text", "один"},
      {"cell.A6.text", "-"},
      // "^" with three records: three columns of the template's width.
      {"cell.E8.text", "-"},
      {"cell.E9.text", "c1"},
      {"cell.F9.text", "c2"},
      {"cell.G9.text", "c3"},
      {"col.F.width", "3000"},
      {"col.G.width", "3000"},
      // "@#1" and "@Logo": new pictures in the old places and sizes.
      {"picture.Stamp.image", "8x4"},
      {"picture.Logo.image", "10x5"},
      {"picture.Stamp.x", "8000"},
      {"picture.Logo.x", "11000"},
      {"picture.Logo.width", "2000"},
  };
  for (const Expected& e : expected) EXPECT_EQ(Fact(facts, e.key), e.value) << e.key;
  EXPECT_GT(std::stoi(Fact(facts, "row.2.height")), 700) << "two lines are higher than one";
  EXPECT_NEAR(std::stoi(Fact(facts, "row.3.height")), 800, 2) << "the template row keeps its height";
  EXPECT_EQ(Fact(facts, "row.4.height"), Fact(facts, "row.3.height")) << "and gives it its copies";
  EXPECT_EQ(Fact(facts, "row.5.height"), Fact(facts, "row.3.height"));
  for (const auto& [key, value] : facts) EXPECT_EQ(value.find("gone"), std::string::npos) << key;

  // Position and name tags reach the second sheet; a plain tag does not.
  Facts second = calctest::ReadStoredFile(path, 1);
  EXPECT_EQ(Fact(second, "cell.A1.text"), "на втором");
  EXPECT_EQ(Fact(second, "cell.A2.text"), "по имени");
  EXPECT_EQ(Fact(second, "cell.A3.text"), "{date}");
  DeleteFileW(path.c_str());
}

TEST_F(CalcTemplate, WithoutSubstitutionsTheTemplateIsSavedAndLeftOpen) {
  auto fromXmlW = SHEET_EXPORT(tblx_FillTemplateFromXMLW);
  const std::wstring xml = calctest::TempPath(L"calc_empty_subst.xml");
  WriteBytes(xml, "<subst/>");
  const std::wstring path = calctest::TempPath(L"calc_unfilled.ods");
  DeleteFileW(path.c_str());
  ASSERT_EQ(fromXmlW(L"OPENOFFICE CALC", Seed(L"fill_template.ods").c_str(), nullptr, xml.c_str(),
                     path.c_str()),
            0);
  // Opened for the user to see (this suite has no display: its window
  // stays unseen), stored, and left open.
  ASSERT_EQ(calctest::OpenDocumentsWithSheet(L"Main"), 1);
  otk::SpreadsheetDocument document = calctest::DocumentWithSheet(L"Main");
  EXPECT_TRUE(document.hasLocation());
  calctest::CloseDocumentsWithSheet(L"Main");
  Facts facts = calctest::ReadStoredFile(path);
  EXPECT_EQ(Fact(facts, "sheets"), "Main|Second");
  EXPECT_EQ(Fact(facts, "cell.A1.text"), "Дата: {date}");
  EXPECT_EQ(Fact(facts, "picture.Logo.image"), "6x3");
  DeleteFileW(path.c_str());
  DeleteFileW(xml.c_str());
}

// Templates the suite cannot fill end with a failure code, quickly, leave
// the template as it was and store nothing.
TEST_F(CalcTemplate, HostileTemplatesFailWithoutChangingAnything) {
  auto fillA = SHEET_EXPORT(tblx_FillTemplateA);
  SeedSubst subst;
  const std::string seed = FileBytes(Seed(L"fill_template.ods"));
  const std::wstring cut = Seed(L"cut_template.ods");
  const std::wstring text = Seed(L"text_template.ods");
  WriteBytes(cut, seed.substr(0, seed.size() / 2));
  WriteBytes(text, "Not a sheet, just text.\n");
  const tblx::SubstRecordTableA edgeTable = {"^[edge]", 1, subst.columnNames, 3, subst.columnRows};
  const tblx::SubstRecordA edgeRecord = {0, nullptr, 1, &edgeTable};
  struct Case {
    std::wstring file;
    const tblx::SubstRecordA* record;
  } cases[] = {{cut, &subst.record}, {text, &subst.record}, {Seed(L"edge_template.ods"), &edgeRecord}};
  const std::wstring path = calctest::TempPath(L"calc_hostile.ods");
  for (const Case& c : cases) {
    DeleteFileW(path.c_str());
    const std::string before = FileBytes(c.file);
    const int result = fillA("OPENOFFICE CALC", Narrow(c.file).c_str(), nullptr, c.record,
                             (Narrow(path) + ">CLOSE").c_str());
    EXPECT_TRUE(result == 8 || result == 1) << Narrow(c.file) << " answered " << result;
    EXPECT_EQ(FileBytes(c.file), before) << Narrow(c.file);
    EXPECT_FALSE(FileExists(path)) << Narrow(c.file);
    calctest::CloseDocumentsWithSheet(L"Edge");
  }

  // Mutants of the seed: whatever the suite makes of them, the fill ends
  // with a result code and the mutant stays as it was.
  int filled = 0;
  for (int n = 0; n < kMutants; ++n) {
    const std::wstring mutant = Seed(L"mutant_" + std::to_wstring(n) + L".ods");
    const std::string before = FileBytes(mutant);
    ASSERT_FALSE(before.empty()) << n;
    const int result = fillA("OPENOFFICE CALC", Narrow(mutant).c_str(), nullptr, &subst.record,
                             (Narrow(path) + ">CLOSE").c_str());
    EXPECT_TRUE(result == 0 || result == 1 || result == 8) << n << " answered " << result;
    if (result == 0) ++filled;
    EXPECT_EQ(FileBytes(mutant), before) << n;
    calctest::CloseDocumentsWithSheet(L"Main");
    calctest::CloseDocumentsWithSheet(L"Second");
  }
  EXPECT_GT(filled, 0) << "some mutants are still templates the suite fills";
  DeleteFileW(path.c_str());
  DeleteFileW(cut.c_str());
  DeleteFileW(text.c_str());
}

}  // namespace
