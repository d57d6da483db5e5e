// The option text of export calls.
#include <windows.h>

#include <gtest/gtest.h>

#include "sheet/tasks/task_options.h"

namespace {

// The expected absolute form of a bare file name, resolved against the current directory at run
// time, so the table rows hold wherever the program is started.
std::wstring FullPath(const wchar_t* name) {
  wchar_t full[MAX_PATH];
  GetFullPathNameW(name, MAX_PATH, full, nullptr);
  return full;
}

}  // namespace

// Command words match in either case with spaces around them ignored, while the text after the
// equals sign keeps its leading space. ADDITIONAL passes as ADD with an empty value. A blank text
// leaves the path empty instead of naming the current directory.
TEST(TaskOptions, WellFormedTexts) {
  struct Case {
    const wchar_t* text;
    std::wstring path;
    bool close, add;
    const wchar_t* addValue;
  } cases[] = {
      {L"", L"", false, false, L""},
      {L"   ", L"", false, false, L""},
      {L"C:\\out\\t.xls", L"C:\\out\\t.xls", false, false, L""},
      {L"t.xls", FullPath(L"t.xls"), false, false, L""},
      {L"t.xls > close", FullPath(L"t.xls"), true, false, L""},
      {L"t.xls>ADD=Sheet 2", FullPath(L"t.xls"), false, true, L"Sheet 2"},
      {L"t.xls>add= x", FullPath(L"t.xls"), false, true, L" x"},
      {L"t.xls>ADDITIONAL", FullPath(L"t.xls"), false, true, L""},
      {L">CLOSE", L"", true, false, L""},
  };
  for (const Case& c : cases) {
    auto options = tblx::MakeTaskOptions();
    EXPECT_TRUE(options->ParseW(c.text)) << c.text;
    EXPECT_EQ(options->GetOutputPath(), c.path) << c.text;
    EXPECT_EQ(options->GetClose(), c.close) << c.text;
    EXPECT_EQ(options->GetAdd(), c.add) << c.text;
    EXPECT_EQ(options->GetAddValue(), c.addValue) << c.text;
  }
  // A null text parses like an empty one, through both entry points.
  auto options = tblx::MakeTaskOptions();
  EXPECT_TRUE(options->ParseW(nullptr));
  EXPECT_TRUE(options->ParseA(nullptr));
  EXPECT_TRUE(options->ParseA("C:\\\xCE\xF2\xF7\xE5\xF2.xls>close"));  // "Отчет" in code page 1251
  EXPECT_EQ(options->GetOutputPath(), L"C:\\\u041E\u0442\u0447\u0435\u0442.xls");
}

// A command that is empty or unknown fails the whole parse, even after a good path.
TEST(TaskOptions, MalformedTextsAndReset) {
  for (const wchar_t* bad : {L"t.xls>", L"t.xls>>CLOSE", L"t.xls>SAVE"}) {
    auto options = tblx::MakeTaskOptions();
    EXPECT_FALSE(options->ParseW(bad)) << bad;
  }
  // One object takes both parses: the second must clear the path, both flags and the value set by
  // the first.
  auto options = tblx::MakeTaskOptions();
  ASSERT_TRUE(options->ParseW(L"a.xls>CLOSE>ADD=x"));
  ASSERT_TRUE(options->ParseW(L""));
  EXPECT_EQ(options->GetOutputPath(), L"");
  EXPECT_FALSE(options->GetClose());
  EXPECT_FALSE(options->GetAdd());
  EXPECT_EQ(options->GetAddValue(), L"");
}
