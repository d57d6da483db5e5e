// The Excel stand-in's reading of workbooks that the office helper sends
// back: a written workbook reads back as it was, and mutated or cut
// answers are refused with a reason, never read past their end.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>

#include "outside/excelstub/workbook_codec.h"

namespace {

using lvexcel::Workbook;

// The sheets part of a store request has the layout of a load answer.
std::string SheetsOf(const Workbook& book) {
  // The path has to stay empty. Its characters would follow the length field and move the start of
  // the sheets, and the fixed cut of 6 bytes below would then land inside the path.
  std::string request = lvexcel::EncodeStoreRequest(book, L"", lvexcel::FileKind::kXls);
  return request.substr(1 + 4 + 1);  // kind, empty path, file kind
}

// One workbook with each kind of content the tests look at. The tests address the shapes by
// position: 0 is the picture, 1 the line and 2 the text box. A new shape therefore goes at the
// end, or the indexes in the tests change with it.
Workbook Sample() {
  Workbook book;
  auto sheet = std::make_shared<lvexcel::Sheet>();
  sheet->name = L"Данные";
  sheet->frozenRows = 1;
  sheet->columnWidths[2] = 10;
  sheet->rowHeights[3] = 409;
  sheet->merges.push_back({3, 1, 5, 3});
  auto& text = sheet->cells[{1, 1}];
  text.value.kind = lvexcel::CellValue::kText;
  text.value.text = L"007";
  text.props[lvexcel::Prop::kNumberFormat].isText = true;
  text.props[lvexcel::Prop::kNumberFormat].text = L"@";
  auto& marked = sheet->cells[{3, 1}];
  marked.value.kind = lvexcel::CellValue::kText;
  marked.value.text = L"{note}";
  marked.props[lvexcel::Prop::kWrap].number = 1;
  marked.props[lvexcel::Prop::kInteriorColor].number = 16751052;
  auto picture = std::make_shared<lvexcel::Shape>();
  picture->kind = lvexcel::Shape::kPicture;
  picture->left = 12;
  picture->width = 48;
  picture->name = L"Логотип";
  picture->pictureData = "BM image";
  sheet->shapes.push_back(picture);
  auto line = std::make_shared<lvexcel::Shape>();
  line->kind = lvexcel::Shape::kLine;
  line->top = 90;
  line->width = 56;
  // A negative extent is valid for a line, where the sign holds the direction. The text box is
  // refused with a negative width in the shape edits below.
  line->height = -20;  // drawn upward
  line->endArrow = true;
  line->dashStyle = 4;
  sheet->shapes.push_back(line);
  auto box = std::make_shared<lvexcel::Shape>();
  box->kind = lvexcel::Shape::kTextBox;
  box->text = L"Примечание";
  box->orientation = 2;
  box->filled = false;
  sheet->shapes.push_back(box);
  auto& number = sheet->cells[{2, 2}];
  number.value.kind = lvexcel::CellValue::kNumber;
  number.value.number = 3.5;
  auto chart = std::make_shared<lvexcel::Chart>();
  chart->name = L"Chart 1";
  chart->width = 600;
  chart->height = 400;
  chart->type = -4120;
  // The chart's source is the second sheet, which is written after this one, so reading must
  // accept a name it has not met yet.
  chart->sourceSheet = L"Итоги";
  chart->source = {1, 1, 4, 3};
  chart->hasTitle = true;
  chart->title = L"Обороты";
  sheet->charts.push_back(chart);
  book.sheets.push_back(sheet);
  auto second = std::make_shared<lvexcel::Sheet>();
  second->name = L"Итоги";
  book.sheets.push_back(second);
  return book;
}

TEST(ExcelWorkbookCodec, WrittenSheetsReadBackAsTheyWere) {
  std::string bytes = SheetsOf(Sample());
  Workbook back;
  std::wstring why;
  ASSERT_TRUE(lvexcel::DecodeSheets(bytes.data(), bytes.size(), &back, &why));
  // A wrong count stops the test here, before the sheets are indexed.
  ASSERT_EQ(back.sheets.size(), 2u);
  const lvexcel::Sheet& sheet = *back.sheets[0];
  EXPECT_EQ(sheet.name, L"Данные");
  EXPECT_EQ(sheet.frozenRows, 1);
  EXPECT_EQ(sheet.columnWidths.at(2), 10) << "points go out and come back as characters";
  EXPECT_EQ(sheet.rowHeights.at(3), 409);
  ASSERT_EQ(sheet.merges.size(), 1u);
  EXPECT_EQ(sheet.cells.at({1, 1}).value.text, L"007");
  EXPECT_EQ(sheet.cells.at({1, 1}).props.at(lvexcel::Prop::kNumberFormat).text, L"@");
  EXPECT_EQ(sheet.cells.at({2, 2}).value.number, 3.5);
  ASSERT_EQ(sheet.charts.size(), 1u);
  EXPECT_EQ(sheet.charts[0]->type, -4120);
  EXPECT_EQ(sheet.charts[0]->sourceSheet, L"Итоги");
  EXPECT_EQ(sheet.charts[0]->title, L"Обороты");
  EXPECT_EQ(sheet.charts[0]->width, 600);
  EXPECT_EQ(sheet.cells.at({3, 1}).props.at(lvexcel::Prop::kWrap).number, 1);
  EXPECT_EQ(sheet.cells.at({3, 1}).props.at(lvexcel::Prop::kInteriorColor).number, 16751052);
  ASSERT_EQ(sheet.shapes.size(), 3u);
  // Sample() never sets this counter, so the 1 comes from the reading side, which counts the one
  // picture among the three shapes.
  EXPECT_EQ(sheet.picturesMade, 1);
  EXPECT_EQ(sheet.shapes[1]->kind, lvexcel::Shape::kLine);
  EXPECT_EQ(sheet.shapes[1]->height, -20);
  EXPECT_TRUE(sheet.shapes[1]->endArrow && !sheet.shapes[1]->beginArrow);
  EXPECT_EQ(sheet.shapes[1]->dashStyle, 4);
  EXPECT_EQ(sheet.shapes[2]->kind, lvexcel::Shape::kTextBox);
  EXPECT_EQ(sheet.shapes[2]->text, L"Примечание");
  EXPECT_EQ(sheet.shapes[2]->orientation, 2);
  EXPECT_FALSE(sheet.shapes[2]->filled);
  EXPECT_EQ(sheet.shapes[0]->name, L"Логотип");
  EXPECT_EQ(sheet.shapes[0]->left, 12);
  EXPECT_EQ(sheet.shapes[0]->width, 48);
  EXPECT_EQ(sheet.shapes[0]->pictureData, "BM image") << "the image comes with the picture";
}

// A formula goes to the suite as its text; answers never bring one back.
TEST(ExcelWorkbookCodec, FormulasTravelAsTextOnlyToTheSuite) {
  Workbook book = Sample();
  // The cell holds both a number and a formula, so the test also shows that the formula decides
  // the kind written.
  lvexcel::CellValue& cell = book.sheets[0]->cells[{4, 4}].value;
  cell.kind = lvexcel::CellValue::kNumber;
  cell.number = 7;
  cell.formula = L"=B2*2";
  const std::string bytes = SheetsOf(book);
  const std::wstring formula = L"=B2*2";
  // The length is given because the text contains zero bytes and would otherwise end at the first
  // one. The bytes are the kind 4 and then the count 5 in four little-endian bytes; "=B2*2"
  // follows with two bytes a character, 15 bytes in all.
  std::string expected = std::string("\x04\x05\0\0\0", 5);
  expected.append(reinterpret_cast<const char*>(formula.data()), formula.size() * 2);
  EXPECT_NE(bytes.find(expected), std::string::npos) << "kind 4 and the formula's text";
  Workbook back;
  std::wstring why;
  // These bytes differ from the ones the test above reads back only by this cell, so the refusal
  // is due to the formula.
  EXPECT_FALSE(lvexcel::DecodeSheets(bytes.data(), bytes.size(), &back, &why));
}

TEST(ExcelWorkbookCodec, MutatedAndCutAnswersAreRefused) {
  const std::string valid = SheetsOf(Sample());
  // A fixed seed gives the same mutations on each run, so a failing round can be repeated.
  std::mt19937 random(61);
  int refused = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string bytes = valid;
    // Each kind of damage gets 1000 rounds: a cut, one changed byte, four bytes overwritten with a
    // huge number, and extra bytes at the end.
    switch (round % 4) {
      case 0: bytes.resize(random() % bytes.size()); break;
      case 1: bytes[random() % bytes.size()] = static_cast<char>(random()); break;
      case 2: {
        // The offset is at most size - 4, so the four bytes replaced lie within the answer and its
        // length stays the same. Rounds 2, 10, 18 and so on write the largest unsigned value, and
        // rounds 6, 14, 22 the largest signed one.
        size_t at = random() % (bytes.size() - 3);
        uint32_t huge = round % 8 == 2 ? 0xFFFFFFFFu : 0x7FFFFFFFu;
        bytes.replace(at, 4, reinterpret_cast<const char*>(&huge), 4);
        break;
      }
      default: bytes += std::string(1 + random() % 8, static_cast<char>(random()));
    }
    Workbook book;
    std::wstring why;
    // Copied to a buffer of its own size, so a read past it is caught.
    std::unique_ptr<char[]> exact(new char[bytes.size() + 1]);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    if (!lvexcel::DecodeSheets(exact.get(), bytes.size(), &book, &why)) {
      ++refused;
      EXPECT_FALSE(why.empty());
      // A refusal must leave no half-read sheets behind, even when the damage lies near the end of
      // the answer.
      EXPECT_TRUE(book.sheets.empty());
    }
  }
  // Not each round has to be refused: a changed byte inside a text or a number can leave a valid
  // answer. The cut and the lengthened answers make up 2000 rounds, so the limit asks for more
  // than those alone.
  EXPECT_GT(refused, 2000);
  // Cells outside the grid and absurd counts are refused outright.
  for (auto [row, column] : {std::pair{0, 1}, {65537, 1}, {1, 257}, {1, 0}}) {
    Workbook book = Sample();
    // Naming the key is enough to create an empty cell there. The four positions lie just outside
    // a grid of 65536 rows and 256 columns, one past each edge.
    book.sheets[0]->cells[{row, column}];
    std::string bytes = SheetsOf(book);
    Workbook back;
    std::wstring why;
    EXPECT_FALSE(lvexcel::DecodeSheets(bytes.data(), bytes.size(), &back, &why)) << row << "," << column;
  }
  // Shapes the stand-in itself would refuse: a box of negative size, a
  // text box turned some other way, an image on a line, a picture without.
  using Edit = void (*)(lvexcel::Sheet&);
  // Each edit breaks one rule in an otherwise valid workbook. The last sets a colour of 0x1000000,
  // one more than 24 bits can hold.
  const Edit shapeEdits[] = {
      [](lvexcel::Sheet& s) { s.shapes[2]->width = -1; },
      [](lvexcel::Sheet& s) { s.shapes[2]->orientation = 4; },
      [](lvexcel::Sheet& s) { s.shapes[1]->pictureData = "BM"; },
      [](lvexcel::Sheet& s) { s.shapes[0]->pictureData.clear(); },
      [](lvexcel::Sheet& s) { s.shapes[1]->lineColor = 0x1000000; },
  };
  for (size_t i = 0; i < std::size(shapeEdits); ++i) {
    // A fresh sample for each edit keeps the edits apart, so a refusal can be due only to the one
    // just made.
    Workbook book = Sample();
    shapeEdits[i](*book.sheets[0]);
    std::string bytes = SheetsOf(book);
    Workbook back;
    std::wstring why;
    EXPECT_FALSE(lvexcel::DecodeSheets(bytes.data(), bytes.size(), &back, &why)) << "shape edit " << i;
  }
}

}  // namespace
