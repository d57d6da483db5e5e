// The scripts' spreadsheet handles over lvsheet.dll with the in-memory back
// end of the sheet tests installed through the library's seam.
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <memory>
#include <string>

#include "reports/spreadsheet_api.h"
#include "script/runtime/run_context.h"
#include "tests/sheet/memory_sheet.h"

namespace {

using SetFactory = void(__stdcall*)(tblx::ISpreadSheetPolicy* (*)(int));

// Swaps the library's back end for MemorySheet during each test and checks afterwards that no
// sheet object is left.
class SpreadsheetHandles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loading the library here gives the same module the tested object loads by that name, so a
    // factory set through this handle works for both.
    library = LoadLibraryA("lvsheet.dll");
    ASSERT_TRUE(library);
    setFactory = reinterpret_cast<SetFactory>(GetProcAddress(library, "lvsheet_SetSpreadSheetPolicyFactory"));
    ASSERT_TRUE(setFactory);
    setFactory(&MemorySheet::Make);
  }
  void TearDown() override {
    // The factory is taken out before the library is released, as it points into the test program.
    setFactory(nullptr);
    EXPECT_EQ(MemorySheet::instances, 0);
    FreeLibrary(library);
  }
  HMODULE library = nullptr;
  SetFactory setFactory = nullptr;
};

}  // namespace

TEST_F(SpreadsheetHandles, NamesAreExactAndUnknownOnesReachTheLibraryAsHandleZero) {
  std::unique_ptr<TScriptSpreadsheets> sheets(TScriptSpreadsheets::Create());
  ASSERT_TRUE(sheets);
  const std::string first = sheets->Alloc(), second = sheets->Alloc();
  // The 20 characters are the 12 of "spreadsheet_" and 8 hexadecimal digits in upper case.
  for (const std::string& name : {first, second}) {
    ASSERT_EQ(name.size(), 20u) << name;
    EXPECT_EQ(name.rfind("spreadsheet_", 0), 0u);
    for (char c : name.substr(12)) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F')) << name;
  }
  // The list has to stay ordered by name after each Alloc, whatever digits the handles got.
  EXPECT_TRUE(std::is_sorted(sheets->Items.begin(), sheets->Items.end(),
                             [](const auto& a, const auto& b) { return a.Name < b.Name; }));
  EXPECT_EQ(sheets->CreateDoc(first, "EXCEL", nullptr, nullptr), 0);
  EXPECT_EQ(sheets->GetSheetCount(first), 1);
  EXPECT_EQ(sheets->SetCurCellByXY(first, 2, 3), 0);
  const double value = 12.5;
  EXPECT_EQ(sheets->SetCurCellContent(first, 2, &value, 0), 0);
  EXPECT_EQ(*static_cast<const double*>(sheets->GetCurCellContentPtr(first, 2)), 12.5);

  // Lower-case hex letters name no handle; a handle whose digits hold no
  // letter gets one for the test.
  std::string lowered = first;
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  lowered.replace(0, 12, "spreadsheet_");
  // If the digits hold no letter, lowering changes nothing. The last one is then replaced by a
  // lower-case letter, which no handle contains, so the name is sure to be unknown.
  if (lowered == first) lowered.back() = lowered.back() == '0' ? 'a' : 'b';
  EXPECT_EQ(sheets->HandleOf(lowered), nullptr);
  // An unknown name is answered with a result code here and with -1 where a count is expected;
  // neither throws.
  EXPECT_EQ(sheets->CreateDoc(lowered, "EXCEL", nullptr, nullptr), 11);
  EXPECT_EQ(sheets->GetSheetCount("spreadsheet_nothing"), -1);

  sheets->Dealloc(second);
  EXPECT_EQ(sheets->HandleOf(second), nullptr);
  sheets->Dealloc(second);  // twice: nothing
  // The one sheet left belongs to the first handle; the second had no document made for it.
  EXPECT_EQ(MemorySheet::instances, 1);
  sheets.reset();  // closes and frees the open handle
  EXPECT_EQ(MemorySheet::instances, 0);
}

TEST_F(SpreadsheetHandles, TheRunContextMakesTheObjectOnFirstUse) {
  InstallSpreadsheetMaker();
  auto* state = new TRunState;
  TRootObject* object = GetSpreadsheetApi(state);
  ASSERT_TRUE(object);
  // A second request must return the same object, or handles given out earlier would be lost.
  EXPECT_EQ(GetSpreadsheetApi(state), object);
  auto* sheets = dynamic_cast<TScriptSpreadsheets*>(object);
  ASSERT_TRUE(sheets);
  const std::string name = sheets->Alloc();
  EXPECT_EQ(sheets->CreateDoc(name, "OPENOFFICE CALC", nullptr, nullptr), 0);
  EXPECT_EQ(MemorySheet::instances, 1);
  // The object belongs to the run state: disposing of the state closes the document still open in
  // it.
  DisposeObject(state);
  EXPECT_EQ(MemorySheet::instances, 0);
}

TEST(SpreadsheetApi, CreationIsAllOrNothing) {
  const std::string saved = SpreadsheetLibraryName;
  // Two ways to fail: a library that is not the spreadsheet one, and one that does not exist. Both
  // must yield no object instead of a half-filled one.
  for (const char* library : {"lvlocale.dll", "no_such_library.dll"}) {
    SpreadsheetLibraryName = library;
    EXPECT_FALSE(TSpreadsheetApi::Create()) << library;
    EXPECT_FALSE(TScriptSpreadsheets::Create()) << library;
  }
  // The name is a global, so it is put back before the last check, which needs the real library.
  SpreadsheetLibraryName = saved;
  EXPECT_TRUE(TSpreadsheetApi::Create());
}
