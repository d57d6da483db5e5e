// The folders the program uses, handed to scripts as full upper-case names
// without a trailing backslash; the user's name; folder tests and making;
// starting a command line, a sound, a typical operation; the folder
// chooser and the opening of a blank.
#include <windows.h>
#include <mmsystem.h>

#include "core/file_utils.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/process_utils.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_bodies.h"
#include "script/builtins/builtin_errors.h"
#include "script/builtins/builtin_host.h"
#include "script/builtins/builtin_results.h"
#include "script/compiler/constants.h"
#include "script/compiler/lexer.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/script_host.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_module.h"
#include "ui/application_base.h"
#include "ui/folder_chooser.h"
#include "ui/window_base.h"

namespace {

constexpr std::uint16_t kTextFolderNotMade = 15330;
constexpr std::uint16_t kTextTypicalOperationFailed = 14886;
constexpr std::uint16_t kTextChooseFolder = 15095;
constexpr std::uint16_t kTextBlankNotOpened = 14849;

ShortStr FullFolder(const ShortStr& folder)
{
    ShortStr full;
    FullFolderPath(folder, full);
    return full;
}

bool AnswerFolder(ValueBuffer& value, ValueType& type, void (*query)(ShortStr&))
{
    return AnswerText(value, type, FullFolder(HostText(query)));
}

ShortStr CurrentFolderUpper()
{
    char folder[MAX_PATH + 1] = {};
    const DWORD n = GetCurrentDirectoryA(sizeof folder, folder);
    if (n == 0 || n >= sizeof folder)
        return ShortStr();
    return UpperShort(ShortStr(folder));
}

// The compiler's scan position survives a run that compiles on its own.
class TKeptLexerState {
public:
    TKeptLexerState() { SaveLexerState(state_); }
    ~TKeptLexerState() { RestoreLexerState(state_); }
    TKeptLexerState(const TKeptLexerState&) = delete;
    TKeptLexerState& operator=(const TKeptLexerState&) = delete;

private:
    TLexerState state_;
};

}  // namespace

LV_FUNCTION(FnDatabaseFolder) { (void)run, (void)block; return AnswerFolder(value, type, ScriptHost.DatabasePath); }
LV_FUNCTION(FnDbfFolder) { (void)run, (void)block; return AnswerFolder(value, type, ScriptHost.DbfPath); }
LV_FUNCTION(FnLibraryFolder) { (void)run, (void)block; return AnswerFolder(value, type, ScriptHost.LibraryPath); }
LV_FUNCTION(FnArchiveFolder) { (void)run, (void)block; return AnswerFolder(value, type, ScriptHost.ArchivePath); }
LV_FUNCTION(FnFilterFolder) { (void)run, (void)block; return AnswerFolder(value, type, ScriptHost.FilterPath); }
LV_FUNCTION(FnSourceFolder) { (void)run, (void)block; return AnswerFolder(value, type, ScriptHost.SourceFolder); }
LV_FUNCTION(FnTypicalOpsFolder)
{
    (void)run, (void)block;
    return AnswerFolder(value, type, ScriptHost.TypicalOpsPath);
}

LV_FUNCTION(FnCompiledProgramFolder)
{
    (void)run, (void)block;
    ShortStr folder;
    GetCompiledProgramFolder(folder);
    return AnswerText(value, type, FullFolder(folder));
}

LV_FUNCTION(FnCurrentUserName)
{
    (void)run, (void)block;
    return AnswerText(value, type, HostText(ScriptHost.CurrentUserName));
}

// An empty configured folder stays empty.
LV_FUNCTION(FnBlankFolder)
{
    std::uint8_t number = 0;
    if (!RealToByte(run, number, TBlock(block, 10).Number(0)))
        return false;
    ShortStr folder;
    if (number > 0 && ScriptHost.BlankPath != nullptr)
        ScriptHost.BlankPath(number - 1, folder);
    return AnswerText(value, type, folder.Empty() ? folder : FullFolder(folder));
}

LV_FUNCTION(FnCurrentFolder)
{
    (void)run, (void)block;
    return AnswerText(value, type, CurrentFolderUpper());
}

LV_FUNCTION(FnWindowsFolder)
{
    (void)run, (void)block;
    char folder[MAX_PATH + 1] = {};
    const UINT n = GetWindowsDirectoryA(folder, sizeof folder);
    if (n == 0 || n >= sizeof folder)
        return AnswerText(value, type, CurrentFolderUpper());
    return AnswerText(value, type, FullFolder(ShortStr(folder)));
}

LV_FUNCTION(FnProgramFolder)
{
    (void)run, (void)block;
    char file[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, file, MAX_PATH);
    ShortStr folder;
    ExtractDirPart(ShortStr(file), folder);
    return AnswerText(value, type, folder);
}

// A file of the name is no folder.
LV_FUNCTION(FnFolderExists)
{
    (void)run;
    ShortStr full;
    ExpandPath(TBlock(block, 256).Text(0), full);
    const DWORD attributes = GetFileAttributesA(full.Str().c_str());
    return AnswerLogical(value, type,
                         attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
}

// The program is started directly, never through a command interpreter;
// the command line reports its own failures.
LV_PROCEDURE(ProcRunCommand)
{
    (void)run;
    RunCommandLine(TBlock(block, 256).Text(0));
    return true;
}

LV_PROCEDURE(ProcMakeFolder)
{
    const ShortStr path = TBlock(block, 256).Text(0);
    if (CreateFolderPath(path, CurrentFolderUpper()))
        return true;
    ReportRuntimeError(run, FormatShort1(LoadResString(kTextFolderNotMade), path));
    return false;
}

LV_PROCEDURE(ProcRunTypicalOperation)
{
    const ShortStr name = TBlock(block, 256).Text(0);
    bool ran = false;
    {
        TKeptLexerState kept;
        ran = BuiltinHost.RunTypicalOperation != nullptr && BuiltinHost.RunTypicalOperation(GetRunOwner(run), name);
    }
    if (ran)
        return true;
    ShortStr text = LoadResString(kTextTypicalOperationFailed);
    text += " \"";
    text += name.View();
    text += "\"";
    ReportRuntimeError(run, text);
    return false;
}

// No default sound when the file is missing.
LV_PROCEDURE(ProcPlaySound)
{
    (void)run;
    sndPlaySoundA(TBlock(block, 256).Text(0).Str().c_str(), SND_ASYNC | SND_NODEFAULT);
    return true;
}

// Over the run owner's window, or the main window; a cancelled chooser
// answers the empty string.
LV_FUNCTION(FnBrowseFolder)
{
    const TBlock b(block, 512);
    ShortStr title = b.Text(0), initial = b.Text(256);
    if (title.Empty())
        title = LoadResString(kTextChooseFolder);
    if (initial.Empty())
        initial = CurrentFolderUpper();
    auto* parent = dynamic_cast<TWindowBase*>(GetRunOwnerRecord(run));
    if (parent == nullptr && Application != nullptr)
        parent = Application->MainWindow;
    const ShortStr chosen = BrowseForFolder(parent, title, initial);
    return AnswerText(value, type, chosen.Empty() ? chosen : FullFolder(chosen));
}

// The name gets ".BLW" when it has no extension; a failure the opening did
// not tell the user about is told here. The call itself always succeeds.
LV_PROCEDURE(ProcOpenBlank)
{
    const TBlock b(block, 257);
    const ShortStr name = b.Text(0);
    bool opened = false;
    {
        TKeptLexerState kept;
        opened = BuiltinHost.OpenBlank != nullptr && BuiltinHost.OpenBlank(GetRunOwner(run), name, b.Byte(256) != 0);
    }
    if (!opened)
        ShowMessageBox(GetRunOwnerRecord(run), LoadResString(kTextBlankNotOpened).Str() + " \"" + name.Str() + "\"",
                       BoxError);
    return true;
}
