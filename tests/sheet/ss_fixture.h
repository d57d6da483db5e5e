// The fixture of the spreadsheet export tests: the in-memory back end is
// installed in lvsheet.dll for the test, and one handle of each form is
// allocated through the real exports.
#pragma once

#include <string>

#include "memory_sheet.h"
#include "sheet/tasks/text_convert.h"
#include "sheet_library.h"

// SS(GetSheetCount) is the DLL's tblx_SsGetSheetCount.
#define SS(name) SHEET_EXPORT(tblx_Ss##name)

inline std::string Ansi(const wchar_t* text) { return tblx::AnsiFromWide(text); }

class SpreadsheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SHEET_EXPORT(lvsheet_SetSpreadSheetPolicyFactory)(&MemorySheet::Make);
    a = SS(AllocA)();
    w = SS(AllocW)();
    ASSERT_TRUE(a && w);
  }
  void TearDown() override {
    SS(Dealloc)(a);
    SS(Dealloc)(w);
    SHEET_EXPORT(lvsheet_SetSpreadSheetPolicyFactory)(nullptr);
    EXPECT_EQ(MemorySheet::instances, 0);
  }

  // A new document in "EXCEL" on the 8-bit handle, or in "OPENOFFICE CALC"
  // on the UTF-16 one, with a current cell at x, y; its back end with an
  // empty log.
  MemorySheet& OpenA(int x = 0, int y = 0) { return Open(a, SS(CreateDocA)(a, "EXCEL", nullptr, nullptr), x, y); }
  MemorySheet& OpenW(int x = 0, int y = 0) {
    return Open(w, SS(CreateDocW)(w, L"OPENOFFICE CALC", nullptr, nullptr), x, y);
  }
  MemorySheet& Open(void* handle, int created, int x, int y) {
    EXPECT_EQ(created, 0);
    MemorySheet* sheet = MemorySheet::current;
    EXPECT_NE(sheet, nullptr);
    EXPECT_EQ(SS(SetCurCellByXY)(handle, x, y), 0);
    sheet->log.clear();
    sheet->setCurCellCalls = 0;
    return *sheet;
  }

  std::string ErrA() {
    const char* text = SS(GetLastErrorA)(a);
    return text ? text : "(null)";
  }
  std::wstring ErrW() {
    const wchar_t* text = SS(GetLastErrorW)(w);
    return text ? text : L"(null)";
  }

  void* a = nullptr;
  void* w = nullptr;
};
