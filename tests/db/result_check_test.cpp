// The result check: which codes are silent, which box each code shows, and
// the text form of the same classification.
#include "core/utf8_text_stream.h"
#include "db/engine/bde_result.h"
#include "tests/db/db_fixture.h"

using namespace db_test;

namespace {

// Runs database result codes through CheckBdeResult and BdeResultText and compares the outcome
// with expected values. The first test walks a table of cases and reads the message boxes the
// fixture recorded in Boxes; the second takes a code absent from that table. The third asks for
// text alone and expects Boxes to stay empty. Expected texts are written in UTF-8 and converted to
// ANSI before comparing.
enum class Box { None, Error, Info, MainWindow };

struct ResultCase {
  uint16_t code;
  Box box;
  // Compared as a prefix, so whatever follows it in the box is left unchecked.
  const char* textStart;  // UTF-8
  const char* caption;    // UTF-8; only for boxes owned by the main window
};

const ResultCase kCases[] = {
    {0x0000, Box::None, "", ""},
    {0x2201, Box::None, "", ""},
    {0x2202, Box::None, "", ""},
    {0x2205, Box::None, "", ""},
    {0x2108, Box::Error, "Не найдена или не загружается библиотека ядра", ""},
    {0x2109, Box::Error, "Не найдена или не загружается библиотека ядра", ""},
    {0x2204, Box::Info, "Запись удалена другим пользователем.", ""},
    {0x2302, Box::Error, "Повреждён заголовок файла", ""},
    {0x2503, Box::Error, "Нет доступа к диску", ""},
    {0x2601, Box::Error, "Запись с таким ключом уже есть в таблице", ""},
    {0x2704, Box::MainWindow, "Таблица не существует:\r", "Выбор папки базы данных"},
    {0x2728, Box::MainWindow, "Таблица не существует:\r", "Выбор папки базы данных"},
    {0x2722, Box::MainWindow, "Папка базы данных недоступна:\r", "Выбор папки базы данных"},
    {0x2B03, Box::MainWindow, "Папка базы данных недоступна:\r", "Выбор папки базы данных"},
    {0x2736, Box::Error, "Слишком много полей в таблице", ""},
    {0x2803, Box::Error, "Таблица ", ""},
    {0x2904, Box::MainWindow, "Папка занята другой программой:\r", "Выбор папки базы данных"},
    {0x2A0B, Box::Error, "Недостаточно прав на поле.", ""},
    {0x2C01, Box::MainWindow, "Неверная дата в файле:\r", "Ошибка даты"},
    {0x2C06, Box::MainWindow, "Неверный тип поля.", "Выбор папки базы данных"},
    {0xFFFF, Box::Error, "Неверная версия ядра базы данных.", ""},
};

// Keeps only the icon bits of a MessageBox style: MB_YESNO | MB_ICONERROR is 0x14 and gives 0x10.
UINT IconOf(UINT style) { return style & 0xF0; }

class ResultCheck : public DbTest {};

}  // namespace

TEST_F(ResultCheck, EachCodeShowsItsBoxOrNone) {
  for (const ResultCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.code);
    // Boxes gathers across calls, so without this the previous case's box would spoil the count.
    Boxes.clear();
    // Silent does not mean successful: 0x2201, 0x2202 and 0x2205 show no box yet still return
    // false.
    EXPECT_EQ(CheckBdeResult(c.code), c.code == 0);
    if (c.box == Box::None) {
      EXPECT_TRUE(Boxes.empty());
      continue;
    }
    // An ASSERT, since the lines below index Boxes[0].
    ASSERT_EQ(Boxes.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // text begins with the prefix.
    EXPECT_EQ(Boxes[0].Text.rfind(Utf8ToAnsi(c.textStart), 0), 0u) << Boxes[0].Text;
    switch (c.box) {
      case Box::Error: EXPECT_EQ(IconOf(Boxes[0].Style), UINT(MB_ICONERROR)); break;
      case Box::Info: EXPECT_EQ(IconOf(Boxes[0].Style), UINT(MB_ICONINFORMATION)); break;
      case Box::MainWindow:
        EXPECT_EQ(IconOf(Boxes[0].Style), UINT(MB_ICONERROR));
        EXPECT_EQ(Boxes[0].Caption, Utf8ToAnsi(c.caption));
        break;
      default: break;
    }
  }
}

TEST_F(ResultCheck, OtherCodesShowTheEnginesMessageWithTheCode) {
  EXPECT_FALSE(CheckBdeResult(0x2E01));
  ASSERT_EQ(Boxes.size(), 1u);
  const std::string& text = Boxes[0].Text;
  // 11777 is 0x2E01 in decimal. This also proves the marker is present, which the next check
  // relies on because npos is greater than 0 too.
  EXPECT_NE(text.find("\r#11777 ($2E01)"), std::string::npos) << text;
  EXPECT_GT(text.find("\r#"), 0u) << "the engine's own message comes first";
}

TEST_F(ResultCheck, TextFormAcceptsEndOfTableOnlyAndShowsNothing) {
  ShortStr text;
  EXPECT_TRUE(BdeResultText(0, text));
  // Unlike CheckBdeResult, which returns false for 0x2202.
  EXPECT_TRUE(BdeResultText(0x2202, text));
  EXPECT_TRUE(text.Empty());
  EXPECT_FALSE(BdeResultText(0x2201, text));
  EXPECT_NE(text.Str().find("($2201)"), std::string::npos) << "the engine's message for 0x2201";
  EXPECT_FALSE(BdeResultText(0x2205, text));
  EXPECT_NE(text.Str().find("($2205)"), std::string::npos);
  EXPECT_FALSE(BdeResultText(0x2704, text));
  // The text form puts the box's caption in front, joined by a colon and a space.
  EXPECT_EQ(text.Str().rfind(Utf8ToAnsi("Выбор папки базы данных: Таблица не существует:"), 0), 0u) << text.Str();
  EXPECT_TRUE(Boxes.empty());
}
