// Viewers opened over blank files for the tests of what a running program
// does to its blank: the script services with a library folder of their
// own, an interpreted program the viewers use, message boxes answered OK,
// calculations that do nothing; the viewers' frames close at the end.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "blank_script_support.h"
#include "blanks/viewer/viewing_machine.h"
#include "core/message_box.h"
#include "script/runtime/script_module.h"

class ScriptViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        library = std::make_unique<TScriptLibraryFolder>("lv_script_viewer");
        ASSERT_TRUE(library->Ready);
        savedBox = BoxFunction;
        BoxFunction = &AnswerOk;
        savedHooks = ViewerHooks;
        ViewerHooks.CalculateBlank = [](TViewingMachine&, bool) { return true; };
        program = CreateScriptModule(nullptr, "DEMO", ModuleKindProgram, nullptr);
        ASSERT_NE(program, nullptr);
        program->InterpreterModule = true;
    }
    void TearDown() override
    {
        for (auto& [frame, handle] : frames)
            if (IsWindow(handle))
                delete frame;
        DisposeObject(program);
        library.reset();
        ViewerHooks = savedHooks;
        BoxFunction = savedBox;
    }
    TViewingMachine& Open(const std::string& file)
    {
        TViewingMachine& viewer = OpenViewer(file, frames);
        viewer.UseProgram(program, false);
        return viewer;
    }
    static std::string FileNamed(const char* name) { return TScriptLibraryFolder::Folder() + "\\" + name; }

    std::unique_ptr<TScriptLibraryFolder> library;
    TScriptModule* program = nullptr;
    TViewerHooks savedHooks;
    MessageBoxFunction savedBox = nullptr;
    std::vector<std::pair<TViewFrame*, HWND>> frames;

private:
    static int WINAPI AnswerOk(HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }
};
