// The shell's hooks of the document editors: printing goes through the page
// view of the editor's own lines.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <memory>
#include <string>

#include "app/blank_help.h"
#include "app/editor_bindings.h"
#include "app/shell_options.h"
#include "blanks/editor/blank_editor.h"
#include "blanks/viewer/viewing_machine.h"
#include "blanks/editor/uni_editor_frame.h"
#include "editors/source_opening.h"
#include "app/env_plugin.h"
#include "outside/lvplug8/lvplug8.h"
#include "reports/print_preview.h"
#include "tests/reports/test_printer.h"

TEST(EditorBindings, PreviewCommandShowsTheEditorsLinesOnPages)
{
    // The page view measures pages on the printer.
    ASSERT_TRUE(test_printer::Install());
    BindEditorHooks();
    auto frame = std::make_unique<TUniEditorFrame>(nullptr, "C:\\Отчёт.TXT");
    frame->W = 600;
    frame->H = 400;
    ASSERT_TRUE(frame->CreateHandle());
    TUniversalEditor* editor = frame->Editor;
    ASSERT_NE(editor, nullptr);
    editor->Document.Lines.clear();
    for (int i = 0; i < 300; ++i)
        editor->Document.Lines.emplace_back("line " + std::to_string(i + 1));
    editor->UpdateScroller();

    SendMessageA(editor->HWnd, WM_COMMAND, 65312, 0);
    HWND preview = FindWindowA("LvPrintPrevFrame", nullptr);
    ASSERT_NE(preview, nullptr);
    const TPreviewState* state = PreviewStateOf(preview);
    ASSERT_NE(state, nullptr);
    // 300 lines never fit one A4 page.
    EXPECT_GT(state->PageCount, 1);
    DestroyWindow(preview);
}

TEST(EditorBindings, BlankHelpFileLiesBesideTheBlankAndAMissingOneIsNotShown) {
  EXPECT_EQ(BlankHelpFilePath("C:\\BLANKS\\ACT.BLW", "ACT.CHM"), "C:\\BLANKS\\ACT.CHM");
  EXPECT_EQ(BlankHelpFilePath("C:\\BLANKS\\ACT.BLW", "D:\\HELP\\ACT.HLP"), "D:\\HELP\\ACT.HLP");
  EXPECT_FALSE(ShowBlankHelpFile("C:\\BLANKS\\ACT.BLW", "NONE.HLP", 5, 0));
  EXPECT_FALSE(ShowBlankHelpFile("C:\\BLANKS\\ACT.BLW", "", 5, 0));
  BindEditorHooks();
  EXPECT_EQ(ViewerHooks.ShowHelp, &ShowBlankHelpFile);
}

// The blank editor's options word: bit 0 (documents in fixed-pitch fonts)
// is the options word's, bit 11 (ask about repeated output fields) the
// first program options word's; typical operations kept in the database
// (0x0800 of the options word) do not make the editor ask.
TEST(EditorBindings, TheBlankEditorsOptionsComeFromTheirOwnProgramOptionWords) {
  const TProgramOptions saved = ShellSettings.ProgramOptions;
  const TJournalOptions savedFirst = ShellSettings.JournalOptions;
  BindEditorHooks();
  ASSERT_NE(BlankEditorHooks.BlankOptions, nullptr);
  struct Case {
    uint8_t firstWordHigh;  // the high byte of the first word
    uint16_t optionFlags;
    uint32_t expected;  // bits 0 and 11 of the answer
  } const cases[] = {
      {0x02, 0x0000, 0x000}, {0x02, kOptionTypicalOpsOnDatabase, 0x000}, {0x0A, 0x0000, 0x800},
      {0x0A, kOptionFixedPitchFonts, 0x801}, {0x00, kOptionFixedPitchFonts | kOptionTypicalOpsOnDatabase, 0x001},
  };
  for (const Case& c : cases) {
    ShellSettings.JournalOptions.Flags = uint16_t(c.firstWordHigh << 8);
    ShellSettings.ProgramOptions.OptionFlags = c.optionFlags;
    EXPECT_EQ(BlankEditorHooks.BlankOptions() & 0x801u, c.expected) << int(c.firstWordHigh) << " " << c.optionFlags;
  }
  ShellSettings.ProgramOptions = saved;
  ShellSettings.JournalOptions = savedFirst;
}

// A log's size, which decides whether it opens in the program or in the
// outside viewer, is read by the environment plug-in.
TEST(EditorBindings, ALogsSizeComesFromThePlugin) {
  BindEditorHooks();
  ASSERT_NE(LogFileSize, nullptr);
  char folder[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, folder);
  const std::string path = std::string(folder) + "lv_log_size.log";
  {
    std::ofstream out(path, std::ios::binary);
    out << std::string(1234, 'x');
  }
  const bool loaded = EnvPluginLoaded();
  ASSERT_TRUE(loaded || LoadEnvPluginFrom(PluginFileName(), kEnvPluginInterface));
  std::uint64_t size = 0;
  EXPECT_TRUE(LogFileSize(path, size));
  EXPECT_EQ(size, 1234u);
  EXPECT_FALSE(LogFileSize(path + ".none", size));
  if (!loaded) UnloadEnvPlugin();
  DeleteFileA(path.c_str());
}
