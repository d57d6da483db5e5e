// The spreadsheet exports over the in-memory back end: binding a document,
// saving, sheets, entries, the current cell and the last error per handle.
#include <objbase.h>


#include "ss_fixture.h"

TEST_F(SpreadsheetTest, CreateOpenSaveAndCloseReachTheBackEnd) {
  EXPECT_EQ(SS(CreateDocA)(a, "excel", "C:\\out\\a.xls", "visible"), 0);
  // The back end made last. The pointer is fetched right after the call that binds the document,
  // before another handle makes its own.
  MemorySheet* excel = MemorySheet::current;
  ASSERT_NE(excel, nullptr);
  EXPECT_EQ(excel->appId, 0);
  EXPECT_TRUE(excel->Logged("CreateDoc visible"));
  // The application name is matched without regard to case and comes back in the spelling of the
  // table.
  EXPECT_STREQ(SS(GetCurAppA)(a), "EXCEL");
  // A create only remembers its path for a save without one.
  EXPECT_EQ(SS(SaveDocA)(a, nullptr, nullptr), 0);
  EXPECT_TRUE(excel->Logged("SaveDoc C:\\out\\a.xls "));
  // A save with a path replaces the remembered one: the next save, with an empty path, goes to
  // b.xlsx and no longer to a.xls. The format is not remembered, so that log line ends with an
  // empty one.
  EXPECT_EQ(SS(SaveDocA)(a, "C:\\out\\b.xlsx", "fmt"), 0);
  EXPECT_EQ(SS(SaveDocA)(a, "", nullptr), 0);
  EXPECT_EQ(excel->log.back(), "SaveDoc C:\\out\\b.xlsx ");

  EXPECT_EQ(SS(OpenDocW)(w, L"OPENOFFICE CALC", L"C:\\in\\b.ods", L"readonly"), 0);
  MemorySheet* calc = MemorySheet::current;
  ASSERT_NE(calc, nullptr);
  EXPECT_EQ(calc->appId, 2);
  EXPECT_TRUE(calc->Logged("OpenDoc C:\\in\\b.ods readonly"));
  EXPECT_STREQ(SS(GetCurAppW)(w), L"OPENOFFICE CALC");
  // Each handle has a back end of its own, so opening on w leaves the one of a alive.
  EXPECT_EQ(MemorySheet::instances, 2);

  // Closing destroys the back end of this handle only, hence one instance is left. The handle
  // itself stays usable and answers "Document not opened." from here on.
  SS(CloseDoc)(a);
  EXPECT_EQ(MemorySheet::instances, 1);
  EXPECT_EQ(SS(GetSheetCount)(a), -1);
  EXPECT_EQ(ErrA(), "Document not opened.");
  // Asking for the application is no error without a document. As a successful call it also clears
  // the text left by the sheet count.
  EXPECT_STREQ(SS(GetCurAppA)(a), "");
  EXPECT_EQ(ErrA(), "");
  EXPECT_EQ(SS(SaveDocA)(a, "C:\\out\\c.xls", nullptr), 8);
  EXPECT_EQ(ErrA(), "Document not opened.");
  SS(CloseDoc)(nullptr);  // answers nothing
}

TEST_F(SpreadsheetTest, FailedBindingKeepsOrDropsTheOldBackEndAsTheNameSays) {
  // Without an office suite registered DEFAULT finds no spreadsheet
  // application (the set-up registers one: then this step is not told).
  CLSID office;
  if (FAILED(CLSIDFromProgID(L"com.sun.star.ServiceManager", &office))) {
    EXPECT_EQ(SS(CreateDocA)(a, "DEFAULT", "x.xls", nullptr), 3);
    EXPECT_EQ(ErrA(), "Can't select default application");
  }

  OpenA();
  // A name outside the application table throws before the old back end
  // goes: it still answers, but cell operations have no data access.
  EXPECT_EQ(SS(OpenDocA)(a, "LOTUS", "x.wk1", nullptr), 3);
  EXPECT_EQ(ErrA(), "Application not supported");
  EXPECT_EQ(MemorySheet::instances, 1);
  EXPECT_EQ(SS(GetSheetCount)(a), 1);
  int x = 0, y = 0;
  EXPECT_EQ(SS(GetCurCellXY)(a, &x, &y), 8);
  EXPECT_EQ(ErrA(), "Document not opened.");

  // A table row without a spreadsheet back end replaces it with none.
  EXPECT_EQ(SS(CreateDocA)(a, "WORD", nullptr, nullptr), 3);
  EXPECT_EQ(ErrA(), "Application not supported.");
  EXPECT_EQ(MemorySheet::instances, 0);
  EXPECT_EQ(SS(GetSheetCount)(a), -1);

  // A new document replaces the old back end.
  OpenA();
  OpenA();
  EXPECT_EQ(MemorySheet::instances, 1);
}

TEST_F(SpreadsheetTest, SheetsAreCountedNamedMovedAndChangedInBothForms) {
  MemorySheet& sheet = OpenA();
  EXPECT_EQ(SS(GetSheetCount)(a), 1);
  // The expected bytes come from the same conversion as the names passed in, so the test does not
  // spell out 8-bit codes for the Cyrillic letters.
  EXPECT_EQ(SS(GetCurSheetA)(a), Ansi(L"Лист1"));
  // Position 0 puts the new sheet in front, which moves the first sheet to index 1, as the entry
  // queries below confirm.
  EXPECT_EQ(SS(InsertSheetA)(a, Ansi(L"Итоги").c_str(), 0), 0);
  EXPECT_EQ(SS(GetSheetCount)(a), 2);
  // The second argument is the kind of entry: 1 for sheets, 2 for columns, 3 for rows. Names and
  // positions are answered for the first two.
  EXPECT_EQ(SS(GetEntryPosA)(a, 1, Ansi(L"Итоги").c_str()), 0);
  EXPECT_EQ(SS(GetEntryPosA)(a, 1, "nope"), -1);  // the back end's answer, no error
  EXPECT_EQ(ErrA(), "");
  EXPECT_EQ(SS(GetEntryNameA)(a, 1, 1), Ansi(L"Лист1"));
  EXPECT_EQ(SS(GetEntryNameA)(a, 1, 5), nullptr);
  EXPECT_EQ(ErrA(), "");
  // Renaming acts on the current sheet, so the sheet has to be selected first.
  EXPECT_EQ(SS(SetCurSheetA)(a, Ansi(L"Итоги").c_str()), 0);
  EXPECT_EQ(SS(RenameCurSheetA)(a, Ansi(L"Свод").c_str()), 0);
  EXPECT_EQ(SS(GetCurSheetA)(a), Ansi(L"Свод"));
  EXPECT_EQ(SS(RemoveSheetA)(a, Ansi(L"Лист1").c_str()), 0);
  EXPECT_EQ(SS(GetSheetCount)(a), 1);

  // False answers of the back end give 8 without a text.
  EXPECT_EQ(SS(SetCurSheetA)(a, "nope"), 8);
  EXPECT_EQ(ErrA(), "");
  sheet.refuseSheetOps = true;
  EXPECT_EQ(SS(InsertSheetA)(a, "S2", 1), 8);
  EXPECT_EQ(SS(RemoveSheetA)(a, "S2"), 8);
  EXPECT_EQ(SS(RenameCurSheetA)(a, "S3"), 8);
  EXPECT_EQ(SS(GetCurSheetA)(a), nullptr);
  EXPECT_EQ(ErrA(), "");

  OpenW();
  EXPECT_STREQ(SS(GetCurSheetW)(w), L"Лист1");
  // The position lies past the only sheet, and the new one is put at the end, at index 1.
  EXPECT_EQ(SS(InsertSheetW)(w, L"Итоги", 5), 0);
  EXPECT_EQ(SS(GetEntryPosW)(w, 1, L"Итоги"), 1);
  EXPECT_STREQ(SS(GetEntryNameW)(w, 1, 1), L"Итоги");
  EXPECT_EQ(SS(SetCurSheetW)(w, L"Итоги"), 0);
  EXPECT_EQ(SS(RenameCurSheetW)(w, L"Свод"), 0);
  EXPECT_EQ(SS(RemoveSheetW)(w, L"Лист1"), 0);
  EXPECT_STREQ(SS(GetCurSheetW)(w), L"Свод");
  // A UTF-16 call on the 8-bit handle. The -1 looks like "not found", and only the error text,
  // kept in the form of the handle, shows the difference.
  EXPECT_EQ(SS(GetEntryPosW)(a, 1, L"x"), -1);
  EXPECT_EQ(ErrA(), "invalid spreadsheet handle: W -> A mismatch");
}

// Letters are a count in base 26 without a zero digit, less one: "AA" is 1 * 26 + 1 - 1 = 26 and
// "ab" is 1 * 26 + 2 - 1 = 27. Six times z still fits an int, while the ten letters of the last
// case would overflow it and must give -1 instead of a wrapped number.
TEST_F(SpreadsheetTest, ColumnLettersAndEntryKinds) {
  OpenA();
  struct Case {
    const char* letters;
    int index;
  } cases[] = {{"A", 0}, {"z", 25}, {"AA", 26}, {"ab", 27}, {"A1", -1}, {"", -1}, {"Ж", -1},
                 {"zzzzzz", 321272405}, {"ABCDEFGHIJ", -1}};
  for (const Case& c : cases) EXPECT_EQ(SS(GetEntryPosA)(a, 2, c.letters), c.index) << c.letters;
  EXPECT_EQ(SS(GetEntryPosA)(a, 2, nullptr), -1);
  // The way back from an index to letters: 26 is the first column with two of them.
  EXPECT_STREQ(SS(GetEntryNameA)(a, 2, 26), "AA");
  EXPECT_STREQ(SS(GetEntryNameA)(a, 2, 0), "A");
  EXPECT_EQ(SS(GetEntryNameA)(a, 2, -1), nullptr);
  EXPECT_EQ(ErrA(), "");
  // Rows have no names to look up. Unlike bad letters or a negative index, an unsupported kind
  // leaves a text.
  EXPECT_EQ(SS(GetEntryPosA)(a, 3, "A"), -1);
  EXPECT_EQ(ErrA(), "invalid entry");
  EXPECT_EQ(SS(GetEntryNameA)(a, 3, 1), nullptr);
  EXPECT_EQ(ErrA(), "invalid entry");
}

TEST_F(SpreadsheetTest, EntryExtentsOperationsFreezingAndUsedSize) {
  MemorySheet& sheet = OpenA();
  // Kind 2 sets a column width and kind 3 a row height. The log is checked further down, after the
  // other calls.
  EXPECT_EQ(SS(SetEntryExtent)(a, 2, 3, 2.5), 0);
  EXPECT_EQ(SS(SetEntryExtent)(a, 3, 4, 0.75), 0);
  EXPECT_EQ(SS(SetEntryExtent)(a, 1, 0, 1.0), 8);
  EXPECT_EQ(ErrA(), "entry extent not supported");
  struct Case {
    int operation, kind;
    const char* call;
  } cases[] = {{1, 2, "InsertColumns 1 2"}, {1, 3, "InsertRows 1 2"}, {2, 2, "DeleteColumns 1 2"},
               {2, 3, "DeleteRows 1 2"}};
  for (const Case& c : cases) {
    EXPECT_EQ(SS(DoEntryOperation)(a, c.operation, c.kind, 1, 2), 0) << c.call;
    EXPECT_EQ(sheet.log.back(), c.call);
  }
  // A sheet as the kind, then the unknown operations 3 and 0. The first element is written out as
  // a pair because the loop deduces the type of the list from it.
  for (auto [operation, kind] : {std::pair{1, 1}, {3, 2}, {0, 3}}) {
    EXPECT_EQ(SS(DoEntryOperation)(a, operation, kind, 1, 2), 8);
    EXPECT_EQ(ErrA(), "entry operation not supported");
  }
  EXPECT_EQ(SS(FreezeCurSheet)(a, 1, 2), 0);
  EXPECT_TRUE(sheet.Logged("SetColumnWidth 3 2.5"));
  EXPECT_TRUE(sheet.Logged("SetRowHeight 4 0.75"));
  EXPECT_TRUE(sheet.Logged("FreezePanes 1 2"));

  VARIANT one;
  VariantInit(&one);
  one.vt = VT_I4;
  one.lVal = 1;
  // Indices count from zero, so a value in column 2 and row 4 makes the used size 3 by 5.
  sheet.Put(2, 4, one);
  int cx = 0, cy = 0;
  EXPECT_EQ(SS(GetCurSheetSize)(a, &cx, &cy), 0);
  EXPECT_EQ(cx, 3);
  EXPECT_EQ(cy, 5);
  EXPECT_EQ(SS(GetCurSheetSize)(a, &cx, nullptr), 8);
  EXPECT_EQ(ErrA(), "null cx or cy");

  // The arguments below are valid, so the 8 comes from the back end's refusal, and that leaves no
  // text.
  sheet.refuseSheetOps = true;
  EXPECT_EQ(SS(GetCurSheetSize)(a, &cx, &cy), 8);
  EXPECT_EQ(SS(FreezeCurSheet)(a, 0, 0), 8);
  EXPECT_EQ(SS(SetEntryExtent)(a, 2, 0, 1.0), 8);
  EXPECT_EQ(SS(DoEntryOperation)(a, 1, 2, 0, 1), 8);
  EXPECT_EQ(ErrA(), "");

  // Exports without text take handles of both forms.
  OpenW();
  EXPECT_EQ(SS(SetEntryExtent)(w, 2, 0, 1.0), 0);
  EXPECT_EQ(SS(GetSheetCount)(w), 1);
}

TEST_F(SpreadsheetTest, CurrentCellByNumbersAndByLetters) {
  // Not OpenA, which would already set a current cell at 0,0.
  EXPECT_EQ(SS(CreateDocA)(a, "EXCEL", nullptr, nullptr), 0);
  MemorySheet& sheet = *MemorySheet::current;
  int x = -5, y = -5;
  EXPECT_EQ(SS(GetCurCellXY)(a, &x, &y), 8);  // no current cell yet
  EXPECT_EQ(ErrA(), "");
  EXPECT_EQ(SS(GetCurCellAYA)(a, &y), nullptr);
  EXPECT_EQ(SS(SetCurCellByXY)(a, 2, 4), 0);
  EXPECT_EQ(SS(GetCurCellXY)(a, &x, &y), 0);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 4);
  y = 0;
  // The column comes back as letters and the row through the pointer. The row stays zero-based, so
  // column 2 and row 4 read as "C" and 4.
  EXPECT_STREQ(SS(GetCurCellAYA)(a, &y), "C");
  EXPECT_EQ(y, 4);
  EXPECT_EQ(SS(SetCurCellByAYA)(a, "ab", 7), 0);
  EXPECT_EQ(SS(GetCurCellXY)(a, &x, &y), 0);
  EXPECT_EQ(x, 27);
  EXPECT_EQ(y, 7);
  EXPECT_EQ(SS(SetCurCellByAYA)(a, "A1", 0), 8);
  EXPECT_EQ(ErrA(), "");
  // The back end refuses this one cell, and the refusal reaches the caller as 8 without a text.
  sheet.refusedCells.insert({1, 1});
  EXPECT_EQ(SS(SetCurCellByXY)(a, 1, 1), 8);
  EXPECT_EQ(ErrA(), "");
  EXPECT_EQ(SS(GetCurCellAYA)(a, nullptr), nullptr);
  EXPECT_EQ(ErrA(), "null y");

  OpenW();
  EXPECT_EQ(SS(SetCurCellByAYW)(w, L"Z", 3), 0);
  EXPECT_STREQ(SS(GetCurCellAYW)(w, &y), L"Z");
  EXPECT_EQ(y, 3);
}

TEST_F(SpreadsheetTest, LastErrorBelongsToItsHandleAndItsForm) {
  EXPECT_EQ(SS(GetSheetCount)(a), -1);
  EXPECT_EQ(ErrA(), "Document not opened.");
  EXPECT_EQ(SS(GetSheetCount)(w), -1);
  EXPECT_EQ(ErrW(), L"Document not opened.");
  EXPECT_EQ(SS(GetLastErrorW)(a), nullptr);
  EXPECT_EQ(SS(GetLastErrorA)(w), nullptr);
  EXPECT_EQ(SS(GetLastErrorA)(nullptr), nullptr);
  EXPECT_EQ(ErrA(), "Document not opened.");  // the getter does not clear
  // A handle of the wrong form is cleared before the form check.
  EXPECT_EQ(SS(GetCurSheetW)(a), nullptr);
  EXPECT_EQ(ErrA(), "invalid spreadsheet handle: W -> A mismatch");
  // A null handle has no place for a text, so only the return value reports it: -1 for a count, 0
  // for a content type, 11 where a code is returned.
  EXPECT_EQ(SS(GetSheetCount)(nullptr), -1);
  EXPECT_EQ(SS(GetCurCellContentType)(nullptr), 0);
  EXPECT_EQ(SS(DoPageOperation)(nullptr, 1, nullptr), 11);
  int x = 0;
  EXPECT_EQ(SS(GetCurCellXY)(nullptr, &x, nullptr), 8);  // the pointer check comes first
  OpenA();
  EXPECT_EQ(SS(GetSheetCount)(a), 1);
  // After a success the getter answers an empty string; null is kept for a handle it cannot serve.
  const char* text = SS(GetLastErrorA)(a);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "");
}

namespace {

// Runs on a thread of its own, since a thread that has already entered an apartment of another
// kind cannot change it. The answer of the allocation goes back through the pointer parameter.
DWORD WINAPI AllocOnMultithreadedApartment(void* result) {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  *static_cast<void**>(result) = SS(AllocA)();
  CoUninitialize();
  return 0;
}

}  // namespace

TEST_F(SpreadsheetTest, AllocationOnAMultithreadedApartmentAnswersNull) {
  // Starts as a non-null value, so that the null expected at the end must have been written by the
  // thread.
  void* handle = reinterpret_cast<void*>(1);
  HANDLE thread = CreateThread(nullptr, 0, AllocOnMultithreadedApartment, &handle, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  // The thread writes into a local of this function, so the test has to wait for its end before it
  // reads the handle or returns.
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_EQ(handle, nullptr);
}
