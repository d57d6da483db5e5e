// The office suite for the Calc export tests: one LibreOffice behind the
// stand-in automation server for the whole test program (a service manager
// held until the program ends keeps the helper and LibreOffice running),
// the documents it has open, and the Linux-side reader of stored files.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "sheet/otk/spreadsheet_document.h"
#include "tests/sheet/office_servers.h"

namespace calctest {

// The shared service manager; made on first use on the calling thread, and
// again when the LibreOffice behind it has ended.
otk::ServiceManager& Office();


// The open spreadsheet documents that have a sheet of this name.
int OpenDocumentsWithSheet(const std::wstring& sheetName);
// Closes them (a test leaves nothing open in the shared LibreOffice).
void CloseDocumentsWithSheet(const std::wstring& sheetName);

// The first of them (an empty wrapper when there is none).
otk::SpreadsheetDocument DocumentWithSheet(const std::wstring& sheetName);
// A stored file opened hidden in the shared suite; the caller closes it.
otk::SpreadsheetDocument OpenStored(const std::wstring& path);
// A new hidden spreadsheet in the shared suite; the caller closes it.
otk::SpreadsheetDocument NewDocument();

// The tests that need the suite (see LV_REQUIRE_SERVER).
class OfficeTest : public testing::Test {
 protected:
  void SetUp() override {
    LV_REQUIRE_SERVER(OfficeSuiteRegistered(), "office suite");
    ASSERT_TRUE(Office().IsValid());
  }
};

std::wstring TempPath(const std::wstring& name);

// A whole file as bytes (empty when it cannot be read), and written anew.
std::string FileBytes(const std::wstring& path);
void WriteBytes(const std::wstring& path, const std::string& bytes);

// The user's clipboard text (a fill must give it back), and set anew.
std::wstring ClipboardText();
void SetClipboardText(const std::wstring& text);
std::string Utf8(const std::wstring& text);

// python3 SCRIPT with the Linux paths of paths and then extra.
bool RunScript(const char* script, const std::vector<std::wstring>& paths,
               const std::string& extra = {});

// What a reader script (READER FILE OUT [extra]) finds in a stored file.
using Facts = std::map<std::string, std::string>;
Facts ReadFacts(const char* reader, const std::wstring& path, const std::string& extra = {});

// What read_calc_file.py finds in a stored file: "key" -> "value".
Facts ReadStoredFile(const std::wstring& path, int sheet = 0);
std::string Fact(const Facts& facts, const std::string& key);  // "-" when absent

}  // namespace calctest
