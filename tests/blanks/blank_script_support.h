// What the tests of a filled blank's scripts and printing share: UTF-8
// literals in code page 1251, the script run services with the built-ins
// and a library folder of their own, blank files written from a model and
// viewer frames opened over them.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "blanks/archive/byte_stream.h"
#include "blanks/model/blank_model.h"
#include "blanks/model/field_element.h"
#include "blanks/viewer/viewing_machine.h"
#include "editors/document_program.h"
#include "script/builtins/builtin_tables.h"
#include "script/compiler/lexer.h"
#include "script/compiler/library_call.h"
#include "script/compiler/script_library.h"
#include "script/runtime/direct_execution.h"
#include "script/runtime/script_host.h"
#include "script/runtime/script_messages.h"

inline std::string Cp(const char* utf8)
{
    wchar_t wide[1024] = {};
    char narrow[1024] = {};
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, 1024);
    WideCharToMultiByte(1251, 0, wide, -1, narrow, 1024, nullptr, nullptr);
    return narrow;
}

// The script services with the built-ins, and a fresh folder (under the
// temporary folder) that the library names are looked up in, for the
// object's life.
class TScriptLibraryFolder {
public:
    explicit TScriptLibraryFolder(const char* name)
    {
        ClearScriptMessages();
        ScriptHost = TScriptHost();
        *OptionBlocks.Program = TProgramOptions();
        ScriptServices = TScriptServices();
        SetLexerText(ShortStr());
        InstallScriptRunServices();
        InstallLibraryServices();
        Ready = BuiltinsInit();
        Folder() = (std::filesystem::temp_directory_path() / name).string();
        std::filesystem::remove_all(Folder());
        std::filesystem::create_directories(Folder());
        ScriptHost.LibraryPath = [](ShortStr& out) { out.Assign(Folder()); };
        LibraryFileOptionsQuery = [](const ShortStr&) { return std::uint32_t(LibraryOptionCp1251); };
    }
    ~TScriptLibraryFolder()
    {
        BuiltinsDone();
        ScriptHost.LibraryPath = nullptr;
        LibraryFileOptionsQuery = nullptr;
        ClearScriptMessages();
        std::filesystem::remove_all(Folder());
    }
    TScriptLibraryFolder(const TScriptLibraryFolder&) = delete;
    TScriptLibraryFolder& operator=(const TScriptLibraryFolder&) = delete;

    // A library NAME.LVL of UTF-8 lines, written in code page 1251.
    static void Write(const std::string& name, const std::vector<const char*>& lines)
    {
        std::ofstream out(Folder() + "\\" + name + ".LVL", std::ios::binary);
        for (const char* line : lines)
            out << Cp(line) << "\r\n";
    }
    static std::string& Folder()
    {
        static std::string folder;
        return folder;
    }
    bool Ready = false;
};

// A field of the demo blanks: 12 wide at column 10, two decimals; inputs
// are stops.
inline void AddDemoField(TBlankModel& model, const char* name, std::uint8_t type, int y,
                         std::uint8_t kind = kFieldInput)
{
    auto f = std::make_unique<TFieldElement>(&model, 10, y, 12, 1);
    f->FieldKind = kind;
    f->IsInput = kind == kFieldInput ? 1 : 0;
    f->EditorStop = kind == kFieldInput ? 1 : 0;
    f->InputType = type;
    f->DecPlaces = 2;
    FieldSetSource(*f, name);
    FieldSetIdent(*f, name, 0);
    model.Elements.push_back(std::move(f));
}

inline void StoreBlankFile(TBlankModel& model, const std::string& path)
{
    TByteStream out;
    ASSERT_FALSE(model.StoreBinary(out));
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(out.Bytes().data()), static_cast<std::streamsize>(out.Bytes().size()));
}

inline void PumpMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// A shown viewer frame over the blank file (calculated at once when asked,
// even when it starts with an input); the frame and its handle go into
// frames, for the test to close.
inline TViewingMachine& OpenViewer(const std::string& path, std::vector<std::pair<TViewFrame*, HWND>>& frames,
                                   bool calculateAtOnce = false)
{
    // Viewers open only with their program: the program's factory.
    InstallDocumentPrograms();
    auto* frame = new TViewFrame(nullptr, path, calculateAtOnce, false, 5);
    frame->X = 20;
    frame->Y = 20;
    frame->W = 700;
    frame->H = 420;
    EXPECT_TRUE(frame->CreateHandle());
    ShowWindow(frame->HWnd, SW_SHOW);
    SetForegroundWindow(frame->HWnd);
    frames.emplace_back(frame, frame->HWnd);
    PumpMessages();
    return *frame->Viewer();
}
