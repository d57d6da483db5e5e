// Key-code matching and the source-file option word.
#include <gtest/gtest.h>

#include "core/message_box.h"
#include "core/utf8_text_stream.h"
#include "db/engine/bde_session.h"
#include "db/key_codes.h"
#include "tests/db/db_fixture.h"

using namespace db_test;

TEST(KeyCodes, MatchEqualOrByTheCtrlOffsetUpwardsOnly) {
  struct Case { uint16_t entry; bool ctrl; uint16_t message; bool match; };
  const Case cases[] = {
      {0x41, false, 0x41, true},    {0x41, true, 0x41, true},     {0x41, true, 0xC1, true},
      {0x41, false, 0xC1, false},   {0xC1, true, 0x41, false},    {0xFFFF, true, 0x007F, false},
      {0xFF80, true, 0x0000, false}, {0xFF7F, true, 0xFFFF, true}, {0x10, true, 0x11, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeyCodeMatches(c.entry, c.ctrl, c.message), c.match) << c.entry << " " << c.ctrl << " " << c.message;
}

namespace {
bool Answer1251(int kind, const ShortStr&, int32_t& options) {
  if (kind != 2) return false;
  options = 1;
  return true;
}
bool Refuse(int, const ShortStr&, int32_t& options) {
  options = 7;  // whatever it left there does not count
  return false;
}
bool CompileOk(void*, const ShortStr&, uint16_t options) { return options == 4; }
bool CompileFails(void*, const ShortStr&, uint16_t) { return false; }
}  // namespace

TEST(SourceFiles, OptionWordComesFromThePluginOrIsZero) {
  DbShellServices saved = DbShell;
  DbShell.SourceFileOptions = nullptr;
  EXPECT_EQ(SourceFileOption("A.SRC"), 0);
  DbShell.SourceFileOptions = &Refuse;
  EXPECT_EQ(SourceFileOption("A.SRC"), 0);
  DbShell.SourceFileOptions = &Answer1251;
  EXPECT_EQ(SourceFileOption("A.SRC"), 1);
  DbShell = saved;
}

TEST(SourceFiles, LibraryCheckReportsOnlySuccess) {
  DbShellServices saved = DbShell;
  MessageBoxFunction savedBox = BoxFunction;
  BoxFunction = &RecordBox;
  Boxes.clear();
  DbShell.CompileLibraryRoutines = &CompileFails;
  EXPECT_FALSE(CompileLibraryAndReport(nullptr, "C:\\LIB\\X.LIB"));
  EXPECT_TRUE(Boxes.empty());
  DbShell.CompileLibraryRoutines = &CompileOk;
  EXPECT_TRUE(CompileLibraryAndReport(nullptr, "C:\\LIB\\X.LIB"));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].Text.find("C:\\LIB\\X.LIB"), std::string::npos);
  EXPECT_EQ(Boxes[0].Style & 0xF0, UINT(MB_ICONINFORMATION));
  BoxFunction = savedBox;
  DbShell = saved;
}
