// The compile's progress window: shown during a compile and stopped by its
// button (the stop message once), its texts and counters, the end wait
// closed by the button, and the silent form that only pumps messages.
#include <windows.h>

#include <cstdlib>
#include <filesystem>

#include "script/builtins/compile_progress_window.h"
#include "script/compiler/compile_progress.h"
#include "script/compiler/compiler.h"
#include "script/runtime/compiled_program.h"
#include "script_test_support.h"
#include "tests/ui/window_picture.h"
#include "ui/grid_controls.h"

namespace {

class CompileProgressWindowTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        saved_ = CompileProgressServices;
        BindCompileProgressWindow();
        folder_ = (std::filesystem::temp_directory_path() / "lv_compile_window").string();
        std::filesystem::create_directories(folder_);
        savedFolder_ = CompiledFolderSetting.Folder;
        CompiledFolderSetting.Folder = ShortStr(folder_);
    }
    void TearDown() override
    {
        CompileProgressShownHook = nullptr;
        CompileProgressServices = saved_;
        CompiledFolderSetting.Folder = savedFolder_;
        std::filesystem::remove_all(folder_);
        ScriptTest::TearDown();
    }
    bool Compile(std::uint32_t optionFlags)
    {
        TCompiler* compiler = CreateCompiler(nullptr);
        EXPECT_NE(compiler, nullptr);
        if (compiler == nullptr)
            return false;
        SetCompilerSourceMode(compiler, true);
        SetCompilerOptions(compiler, optionFlags);
        SetModuleSourceFile(compiler, folder_ + "\\PROG.SRC");
        for (const char* line : {"x = 1", "y = x + 1"})
            compiler->AddLine(Cp(line));
        compiler->AddLine(Text(17073));
        const bool ok = compiler->Run();
        DisposeObject(compiler);
        return ok;
    }
    int StopMessages()
    {
        int count = 0;
        for (const std::string& text : MessageTexts())
            count += text == Text(TextCompileStoppedByUser);
        return count;
    }

    TCompileProgressServices saved_;
    ShortStr savedFolder_;
    std::string folder_;
};

TCompileProgressWindow* ShownWindow = nullptr;
HWND ShownHandle = nullptr;

TEST_F(CompileProgressWindowTest, ShownDuringACompileAndStoppedByItsButton)
{
    CompileProgressShownHook = [](TCompileProgressWindow& window) {
        ShownWindow = &window;
        ShownHandle = window.HWnd;
        if (const char* folder = std::getenv("LV_SCREENSHOT_DIR"); folder != nullptr && *folder != 0) {
            CompileProgressUpdate(&window, ShortStr("C:\\WORK\\PROG.SRC"), ShortStr(Text(22114)), 120, 80);
            RedrawWindow(window.HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            SaveWindowPicture(window.HWnd, std::string(folder) + "/compile_progress.bmp");
        }
        // Pressed twice: the compile stops, the message comes once.
        SendMessageA(window.Button->HWnd, BM_CLICK, 0, 0);
        SendMessageA(window.Button->HWnd, BM_CLICK, 0, 0);
        EXPECT_TRUE(IsWindowVisible(window.HWnd));
    };
    EXPECT_FALSE(Compile(5));
    EXPECT_NE(ShownHandle, nullptr);
    EXPECT_FALSE(IsWindow(ShownHandle));
    EXPECT_EQ(StopMessages(), 1);

    // Without the display bit the compile runs silently to its end.
    CompileProgressShownHook = [](TCompileProgressWindow&) { ADD_FAILURE() << "shown"; };
    ClearScriptMessages();
    EXPECT_TRUE(Compile(4)) << (MessageTexts().empty() ? "" : MessageTexts()[0]);
    EXPECT_EQ(StopMessages(), 0);

    // A window that cannot be made: nothing is compiled, nothing saved.
    std::filesystem::remove(folder_ + "\\PROG.LVX");
    CompileProgressServices.Create = [](std::uint32_t) -> void* { return nullptr; };
    EXPECT_FALSE(Compile(4));
    EXPECT_FALSE(std::filesystem::exists(folder_ + "\\PROG.LVX"));
}

TEST_F(CompileProgressWindowTest, TextsCountersAndTheEndWait)
{
    TCompileProgressWindow* window = CreateCompileProgressWindow(true, true);
    ASSERT_NE(window, nullptr);
    const HWND handle = window->HWnd;
    EXPECT_TRUE(CompileProgressUpdate(window, ShortStr("PROG.SRC"), ShortStr("step"), 120, 80));
    // The file relative to the current folder, cut to the field.
    EXPECT_EQ(window->Texts[0].rfind(Text(TextCompileFileLabel) + ": ", 0), 0u) << window->Texts[0];
    EXPECT_NE(window->Texts[0].find("PROG.SRC"), std::string::npos) << window->Texts[0];
    EXPECT_EQ(window->Texts[1], Text(TextCompileActivityLabel) + ": step");
    EXPECT_EQ(window->Texts[2], Text(TextCompileFirstCounter) + ": 120");
    EXPECT_EQ(window->Texts[3], Text(TextCompileSecondCounter) + ": 120");
    // Empty texts and zero counters change nothing; long texts are cut.
    EXPECT_TRUE(CompileProgressUpdate(window, ShortStr(), ShortStr(), 0, 0));
    EXPECT_EQ(window->Texts[1], Text(TextCompileActivityLabel) + ": step");
    EXPECT_TRUE(CompileProgressUpdate(window, ShortStr(), ShortStr(std::string(80, 'a')), 0, 0));
    EXPECT_EQ(window->Texts[1].size(), 50u);
    EXPECT_FALSE(CompileProgressStopped(window));

    // The end wait lasts until the button, now a close button, is pressed;
    // it adds no stop message.
    PostMessageA(window->Button->HWnd, BM_CLICK, 0, 0);
    CompileProgressFinish(window);
    EXPECT_EQ(window, nullptr);
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(StopMessages(), 0);

    // The silent form only keeps the screen alive.
    TCompileProgressWindow* silent = CreateCompileProgressWindow(false, true);
    ASSERT_NE(silent, nullptr);
    EXPECT_EQ(silent->HWnd, nullptr);
    EXPECT_TRUE(CompileProgressUpdate(silent, ShortStr("x"), ShortStr("y"), 1, 2));
    EXPECT_FALSE(CompileProgressStopped(silent));
    CompileProgressFinish(silent);
    EXPECT_EQ(silent, nullptr);
    EXPECT_TRUE(CompileProgressStopped(nullptr));
    EXPECT_FALSE(CompileProgressUpdate(nullptr, ShortStr(), ShortStr(), 0, 0));
}

}  // namespace
