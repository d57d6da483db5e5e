// Cell values and number formats of the current cell through the
// spreadsheet exports, without a cell array.
#include <cstring>

#include "ss_fixture.h"

using tblx::ss_date;
using tblx::ss_time;
using tblx::ss_timestamp;

// The number given to the write is the one the type query must answer and the read must ask for.
// The pointer type follows from it: text for 1 and 8, a double for 2, a 32-bit integer for 3 and
// 7, a record for 4 to 6.
TEST_F(SpreadsheetTest, EachContentTypeIsWrittenAndReadBackInTheAnsiForm) {
  MemorySheet& sheet = OpenA(1, 1);
  std::string text = Ansi(L"Привет");
  EXPECT_EQ(SS(SetCurCellContentA)(a, 1, text.c_str(), 0), 0);
  EXPECT_EQ(SS(GetCurCellContentType)(a), 1);
  EXPECT_STREQ(static_cast<const char*>(SS(GetCurCellContentPtrA)(a, 1)), text.c_str());

  double number = 12.5;
  EXPECT_EQ(SS(SetCurCellContentA)(a, 2, &number, 0), 0);
  EXPECT_EQ(SS(GetCurCellContentType)(a), 2);
  // 12.5 has an exact binary form, so the comparison needs no tolerance.
  EXPECT_EQ(*static_cast<const double*>(SS(GetCurCellContentPtrA)(a, 2)), 12.5);

  int32_t whole = -7;
  EXPECT_EQ(SS(SetCurCellContentA)(a, 3, &whole, 0), 0);
  EXPECT_EQ(SS(GetCurCellContentType)(a), 3);
  EXPECT_EQ(*static_cast<const int32_t*>(SS(GetCurCellContentPtrA)(a, 3)), -7);

  ss_date date{2024, 3, 12};
  EXPECT_EQ(SS(SetCurCellContentA)(a, 4, &date, 0), 0);
  EXPECT_EQ(SS(GetCurCellContentType)(a), 4);
  // Compares the record as a whole, byte by byte, and so do the time and the timestamp below.
  EXPECT_EQ(std::memcmp(SS(GetCurCellContentPtrA)(a, 4), &date, sizeof date), 0);

  ss_time time{10, 30, 15, 0};
  EXPECT_EQ(SS(SetCurCellContentA)(a, 5, &time, 0), 0);
  EXPECT_EQ(SS(GetCurCellContentType)(a), 5);
  EXPECT_EQ(std::memcmp(SS(GetCurCellContentPtrA)(a, 5), &time, sizeof time), 0);

  // A day together with a time must come back as type 6, neither as the plain date 4 nor as the
  // plain time 5.
  ss_timestamp stamp{2024, 3, 12, 10, 30, 15, 0};
  EXPECT_EQ(SS(SetCurCellContentA)(a, 6, &stamp, 0), 0);
  EXPECT_EQ(SS(GetCurCellContentType)(a), 6);
  EXPECT_EQ(std::memcmp(SS(GetCurCellContentPtrA)(a, 6), &stamp, sizeof stamp), 0);

  int32_t flag = 5;  // any non-zero value is true, read back as 1
  EXPECT_EQ(SS(SetCurCellContentA)(a, 7, &flag, 0), 0);
  EXPECT_EQ(SS(GetCurCellContentType)(a), 7);
  EXPECT_EQ(*static_cast<const int32_t*>(SS(GetCurCellContentPtrA)(a, 7)), 1);

  EXPECT_EQ(SS(SetCurCellContentA)(a, 8, "=B2+1", 0), 0);
  EXPECT_EQ(SS(GetCurCellContentType)(a), 8);
  EXPECT_STREQ(static_cast<const char*>(SS(GetCurCellContentPtrA)(a, 8)), "=B2+1");
  EXPECT_EQ(sheet.setCurCellCalls, 0);  // none of them moves the current cell
}

// The ruble sign is missing from many 8-bit code pages, so a detour through 8-bit text on the way
// in or out could lose it. The formula keeps its localized function name for the same reason.
TEST_F(SpreadsheetTest, UnicodeFormKeepsTextsAsTheyAre) {
  OpenW(0, 2);
  EXPECT_EQ(SS(SetCurCellContentW)(w, 1, L"Сумма ₽", 0), 0);
  EXPECT_STREQ(static_cast<const wchar_t*>(SS(GetCurCellContentPtrW)(w, 1)), L"Сумма ₽");
  EXPECT_EQ(SS(SetCurCellContentW)(w, 8, L"=СУММ(A1:A2)", 0), 0);
  EXPECT_STREQ(static_cast<const wchar_t*>(SS(GetCurCellContentPtrW)(w, 8)), L"=СУММ(A1:A2)");
  EXPECT_EQ(SS(SetCurCellContentA)(w, 1, "x", 0), 11);
  EXPECT_EQ(ErrW(), L"invalid spreadsheet handle: A -> W mismatch");
}

TEST_F(SpreadsheetTest, RefusedWritesAndReadsAnswerWithoutAText) {
  MemorySheet& sheet = OpenA();
  // A null value is refused even for a valid type, and the 8 comes without a text.
  EXPECT_EQ(SS(SetCurCellContentA)(a, 1, nullptr, 0), 8);
  EXPECT_EQ(ErrA(), "");
  int32_t value = 1;
  // The valid types run from 1 to 8, so 0 and 9 are the neighbours just outside, and 100 lies far
  // off.
  for (unsigned type : {0u, 9u, 100u}) {
    EXPECT_EQ(SS(SetCurCellContentA)(a, type, &value, 0), 8) << type;
    EXPECT_EQ(SS(GetCurCellContentPtrA)(a, type), nullptr) << type;
    EXPECT_EQ(ErrA(), "");
  }
  // A month 13 is refused by the platform's date conversion: the cell keeps its value.
  EXPECT_EQ(SS(SetCurCellContentA)(a, 3, &value, 0), 0);
  ss_date bad{2024, 13, 1};
  EXPECT_EQ(SS(SetCurCellContentA)(a, 4, &bad, 0), 8);
  EXPECT_EQ(ErrA(), "");
  EXPECT_EQ(SS(GetCurCellContentType)(a), 3);
  // A text that is no number cannot be read as one.
  EXPECT_EQ(SS(SetCurCellContentA)(a, 1, "abc", 0), 0);
  // The read converts to the type asked for. Null says that the conversion failed, again without a
  // text.
  EXPECT_EQ(SS(GetCurCellContentPtrA)(a, 3), nullptr);
  // Without a current cell the back end answers false everywhere.
  sheet.hasCell = false;
  // 0 is no content type, which is why it can stand for "no answer" here.
  EXPECT_EQ(SS(GetCurCellContentType)(a), 0);
  EXPECT_EQ(SS(SetCurCellContentA)(a, 3, &value, 0), 8);
}

TEST_F(SpreadsheetTest, StandardFormatFlagAndCellFormats) {
  MemorySheet& sheet = OpenA(1, 2);
  ss_date date{2024, 3, 12};
  // The last argument asks for the standard format along with the value. The back end then gets a
  // second call for the same cell, with type 4 and an empty pattern, hence the two spaces in the
  // log line.
  EXPECT_EQ(SS(SetCurCellContentA)(a, 4, &date, 1), 0);
  EXPECT_EQ(sheet.log.back(), "SetCellFormat 1 2 4  0");
  EXPECT_EQ(SS(SetCurCellFormatA)(a, 2, "0.00", 1), 0);
  EXPECT_EQ(sheet.log.back(), "SetCellFormat 1 2 2 0.00 1");
  int type = 0;
  // The pattern is the return value and its content type goes through the pointer, so a null
  // pointer is an error with a text.
  EXPECT_STREQ(SS(GetCurCellFormatA)(a, &type, 0), "0.00");
  EXPECT_EQ(type, 2);
  EXPECT_EQ(SS(GetCurCellFormatA)(a, nullptr, 0), nullptr);
  EXPECT_EQ(ErrA(), "null content_type");
  // Neither a handle nor a pointer: null is the only answer, as there is nowhere to store a text.
  EXPECT_EQ(SS(GetCurCellFormatA)(nullptr, nullptr, 0), nullptr);

  // Moves to a cell for which no format was set, so the reads below give the general format, once
  // in local and once in neutral notation.
  EXPECT_EQ(SS(SetCurCellByXY)(a, 5, 5), 0);
  EXPECT_EQ(SS(GetCurCellFormatA)(a, &type, 1), Ansi(L"Основной"));  // bit 0: local notation
  EXPECT_STREQ(SS(GetCurCellFormatA)(a, &type, 0), "General");

  OpenW();
  EXPECT_EQ(SS(SetCurCellFormatW)(w, 4, L"ДД.ММ.ГГГГ", 1), 0);
  EXPECT_STREQ(SS(GetCurCellFormatW)(w, &type, 1), L"ДД.ММ.ГГГГ");
  EXPECT_EQ(type, 4);
  // The document stays open and only the current cell is gone, so the refusals below leave no
  // text, unlike those of a handle without a document.
  MemorySheet::current->hasCell = false;
  EXPECT_EQ(SS(SetCurCellFormatW)(w, 4, L"", 0), 8);
  EXPECT_EQ(SS(GetCurCellFormatW)(w, &type, 0), nullptr);
  EXPECT_EQ(ErrW(), L"");
}

// The failure value depends on what the export returns: 8 for a code, null for a pointer, 0 for a
// content type. The text is the same in both forms, and each handle reports its own.
TEST_F(SpreadsheetTest, ValueExportsWithoutADocument) {
  int32_t value = 1;
  int type = 0;
  EXPECT_EQ(SS(SetCurCellContentA)(a, 3, &value, 0), 8);
  EXPECT_EQ(ErrA(), "Document not opened.");
  EXPECT_EQ(SS(GetCurCellContentPtrA)(a, 3), nullptr);
  EXPECT_EQ(ErrA(), "Document not opened.");
  EXPECT_EQ(SS(GetCurCellContentType)(a), 0);
  EXPECT_EQ(ErrA(), "Document not opened.");
  EXPECT_EQ(SS(GetCurCellFormatW)(w, &type, 0), nullptr);
  EXPECT_EQ(ErrW(), L"Document not opened.");
  EXPECT_EQ(SS(SetCurCellFormatW)(w, 1, L"@", 0), 8);
  EXPECT_EQ(ErrW(), L"Document not opened.");
}
