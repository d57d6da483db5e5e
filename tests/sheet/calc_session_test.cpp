// The Calc session over a real LibreOffice: free sheet names, the retry
// that ends when the suite refuses for another reason, sheet selection,
// deferred freezing, the document's separators and the store formats.
#include <windows.h>

#include <gtest/gtest.h>

#include "sheet/exporters/calc_session.h"
#include "sheet/exporters/office_helpers.h"
#include "tests/sheet/calc_office.h"
#include "tests/sheet/otk_test_util.h"

namespace {

// Gives each test a fresh session over one new hidden document, so sheets, locks and deferred
// actions never carry over between tests. The tests drive the session and then read the state
// back, from the session itself for names, selection and freezing, and from the written file for
// storing. SetUp must create the desktop before CreateDocument, which opens the document through
// it.
class CalcSessionTest : public testing::Test {
 protected:
  void SetUp() override {
    LV_REQUIRE_SERVER(OfficeSuiteRegistered(), "office suite");
    desktop_.Create(calctest::Office());
    session_ = tblx::NewCalcSession(calctest::Office());
    session_->CreateDocument(desktop_, tblx::OpenHidden);
  }
  void TearDown() override {
    // GoogleTest runs TearDown even when SetUp stopped early, so session_ can still be null here
    // and is checked before its document.
    if (session_ && session_->Document().IsValid()) session_->CloseDocument();
  }
  // Ends every name with "|", so one string comparison checks the names, their order and their
  // number.
  std::wstring SheetNames() const {
    std::wstring names;
    for (int i = 0; i < session_->SheetCount(); ++i) names += session_->SheetAt(i).getName() + L"|";
    return names;
  }

  otk::Desktop desktop_;
  std::unique_ptr<tblx::CalcSession> session_;
};

TEST_F(CalcSessionTest, SheetNamesAreMadeFreeCumulativelyAndRefusalsEnd) {
  session_->RenameFirstSheet(L"Data");
  session_->InsertSheet(L"Data", 1);
  // "Data" and "Data1" are both taken by now, and the next digit goes onto the last attempt, not
  // onto the requested name: "Data", "Data1", "Data12".
  session_->InsertSheet(L"Data", 2);
  session_->InsertSheet(L"", 3);
  session_->InsertSheet(L"", 4);
  EXPECT_EQ(SheetNames(), L"Data|Data1|Data12|new|new1|");
  EXPECT_EQ(session_->SheetIndexByName(L"Data12"), 2);
  EXPECT_EQ(session_->SheetIndexByName(L"data12"), -1) << "case counts";
  // A name the suite refuses loses characters until one is taken.
  session_->InsertSheet(L"Bad[name]", 5);
  // Every longer beginning, down to "Bad[", still holds a bracket, which Calc does not allow in a
  // sheet name, so "Bad" is the first that passes.
  EXPECT_EQ(session_->SheetAt(5).getName(), L"Bad");
  // Refused for its position, not its name: the suite's error comes through
  // instead of an endless retry.
  EXPECT_NE(otktest::ErrorOf([&] { session_->InsertSheet(L"Late", -5); }), "none");
  // Five sheets from the list above plus "Bad"; the refused insert added none.
  EXPECT_EQ(session_->SheetCount(), 6);
}

TEST_F(CalcSessionTest, SelectionFreezeAndFlush) {
  session_->InsertSheet(L"Second", 1);
  EXPECT_TRUE(session_->SelectSheet(1, true));
  EXPECT_EQ(session_->ActiveSheet().getName(), L"Second");
  EXPECT_EQ(session_->CurrentIndex(), 1);
  // The document has two sheets, so index 7 is out of range.
  EXPECT_NE(otktest::ErrorOf([&] { session_->SelectSheet(7, false); }), "none");
  EXPECT_EQ(session_->CurrentIndex(), 1) << "unchanged after a refused index";

  session_->LockControllers();
  session_->FreezeAt(2, 3);
  EXPECT_EQ(session_->DeferredActionCount(), 1u) << "a hidden document waits";
  EXPECT_FALSE(session_->View().hasFrozenPanes());
  // Carries out the waiting freeze, then leaves the document hidden, the controllers unlocked and
  // the queue empty, as the checks below confirm.
  session_->FlushView(false, true);
  EXPECT_TRUE(session_->View().hasFrozenPanes());
  EXPECT_TRUE(session_->IsHidden()) << "hidden again";
  EXPECT_FALSE(session_->ControllersLocked());
  EXPECT_EQ(session_->DeferredActionCount(), 0u);
}

TEST_F(CalcSessionTest, SeparatorsAndTwoDecimalsFormat) {
  tblx::DataFormats formats = tblx::CalcDataFormats(session_->Document());
  // The suite follows the prefix's Russian locale.
  EXPECT_EQ(formats.decimalSeparator, L',');
  EXPECT_EQ(formats.dateSeparator, L'.');
  EXPECT_EQ(formats.timeSeparator, L':');
  int key = session_->TwoDecimalsFormatKey();
  // A negative key means there is no format to look up, so the test stops before getByKey.
  ASSERT_GE(key, 0);
  otk::NumberFormatProperties format = session_->Document().getNumberFormats().getByKey(key);
  // With the comma checked above, the expected string is "0,00".
  EXPECT_EQ(otk::GetStringProperty(format, L"FormatString"), std::wstring(L"0") + formats.decimalSeparator + L"00")
      << "\"0.00\" taken from en-US into the document's locale";
}

TEST_F(CalcSessionTest, StoreFormatFollowsTheExtension) {
  // The mixed-case extensions check that the format is chosen without regard to case.
  struct Case {
    const wchar_t* name;
    const char* fact;
    const char* value;
  } cases[] = {
      {L"calc_store.ods", "zip.mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
      {L"calc_store.OTS", "zip.mimetype", "application/vnd.oasis.opendocument.spreadsheet-template"},
      {L"calc_store.xlsx", "zip.workbook", "1"},
      {L"calc_store.xltx", "zip.workbook", "1"},
      {L"calc_store.Xls", "xls.compound", "1"},
      {L"calc_store.xlt", "xls.compound", "1"},
  };
  session_->RenameFirstSheet(L"Stored");
  // One open document is stored under every name in turn, so each store must leave the session
  // usable for the next.
  for (const Case& c : cases) {
    const std::wstring path = calctest::TempPath(c.name);
    session_->StoreByExtension(path);
    EXPECT_EQ(calctest::Fact(calctest::ReadStoredFile(path), c.fact), c.value) << otk::WideToAnsi(c.name);
    DeleteFileW(path.c_str());
  }
}

}  // namespace
