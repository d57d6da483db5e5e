// The spreadsheet exports' common shell: handle forms, argument checks, the
// last error, and the answers of a handle without a document.
#include <string>

#include "sheet_library.h"

// The order of the calls matters: the failed count leaves a text, and asking for the application
// must then succeed and remove it.
TEST(SpreadsheetExports, HandleWithoutDocumentAnswersDocumentNotOpened) {
  auto alloc = SHEET_EXPORT(tblx_SsAllocA);
  auto dealloc = SHEET_EXPORT(tblx_SsDealloc);
  auto count = SHEET_EXPORT(tblx_SsGetSheetCount);
  auto lastError = SHEET_EXPORT(tblx_SsGetLastErrorA);
  auto curApp = SHEET_EXPORT(tblx_SsGetCurAppA);
  void* h = alloc();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(count(h), -1);
  EXPECT_STREQ(lastError(h), "Document not opened.");
  const char* app = curApp(h);
  ASSERT_NE(app, nullptr);
  EXPECT_STREQ(app, "");
  EXPECT_STREQ(lastError(h), "");  // cleared by the successful call
  dealloc(h);
  // Freeing a null handle is allowed and does nothing the caller has to check.
  dealloc(nullptr);
}

TEST(SpreadsheetExports, HandleFormAndArgumentChecks) {
  auto allocA = SHEET_EXPORT(tblx_SsAllocA);
  auto allocW = SHEET_EXPORT(tblx_SsAllocW);
  auto dealloc = SHEET_EXPORT(tblx_SsDealloc);
  auto createW = SHEET_EXPORT(tblx_SsCreateDocW);
  auto createA = SHEET_EXPORT(tblx_SsCreateDocA);
  auto lastA = SHEET_EXPORT(tblx_SsGetLastErrorA);
  auto lastW = SHEET_EXPORT(tblx_SsGetLastErrorW);
  auto xy = SHEET_EXPORT(tblx_SsGetCurCellXY);
  auto openArray = SHEET_EXPORT(tblx_SsOpenCellArray);
  void* a = allocA();
  void* w = allocW();
  ASSERT_TRUE(a && w);

  // The text names the form of the call first and that of the handle second. It is stored in the
  // form of the handle, so lastA can read it although the call was a UTF-16 one.
  EXPECT_EQ(createW(a, L"EXCEL", nullptr, nullptr), 11);
  EXPECT_STREQ(lastA(a), "invalid spreadsheet handle: W -> A mismatch");
  EXPECT_EQ(lastW(a), nullptr);
  EXPECT_EQ(createA(w, "EXCEL", nullptr, nullptr), 11);
  EXPECT_STREQ(lastW(w), L"invalid spreadsheet handle: A -> W mismatch");

  // Both names give 3. A table entry without a spreadsheet back end has the text with the full
  // stop, an unknown name the one without.
  EXPECT_EQ(createA(a, "WORD", nullptr, nullptr), 3);
  EXPECT_STREQ(lastA(a), "Application not supported.");
  EXPECT_EQ(createA(a, "LOTUS", nullptr, nullptr), 3);
  EXPECT_STREQ(lastA(a), "Application not supported");

  int x = 0;
  EXPECT_EQ(xy(nullptr, nullptr, &x), 8);  // the pointer check comes before the handle check
  EXPECT_EQ(xy(a, &x, nullptr), 8);
  EXPECT_STREQ(lastA(a), "null x or y");
  // With both pointers given, the null handle itself is reported, now with 11.
  EXPECT_EQ(xy(nullptr, &x, &x), 11);
  // The handle has no document, yet the size texts appear: the array size is checked before the
  // document.
  EXPECT_EQ(openArray(w, 1, 1, 1), 8);
  EXPECT_STREQ(lastW(w), L"single cell array not supported");
  EXPECT_EQ(openArray(w, 0, 2, 1), 8);
  EXPECT_STREQ(lastW(w), L"invalid array size");
  dealloc(a);
  dealloc(w);
}
