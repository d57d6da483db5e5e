// Found places and named files opened by their extension.
#include "app/found_file_opening.h"
#include "app/help_system.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "app/blank_file_lookup.h"
#include "app/data_folders.h"
#include "app/env_plugin.h"
#include "app/script_programs.h"
#include "app/window_menu_sets.h"
#include "blanks/editor/blank_editor_openers.h"
#include "blanks/editor/universal_editor.h"
#include "blanks/search/blank_search.h"
#include "core/file_utils.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "editors/find_commands.h"
#include "editors/find_tools_editor.h"
#include "editors/found_file_entries.h"
#include "editors/source_opening.h"
#include "script/builtins/dbf_list_views.h"
#include "script/compiler/script_library.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/script_host.h"
#include "ui/message_pumps.h"

namespace {

constexpr std::uint16_t kTextLibraryEditor = 10249, kTextNamedFileNotFound = 15175, kTextBlankNotOpened = 15176,
                        kTextSourceEditor = 22027;
// UpperExtension takes at most this many characters after the dot, so a longer extension is
// compared in its cut form.
constexpr std::size_t kLongestExtension = 10;

void Warn(std::uint16_t textId, const ShortStr& name)
{
    ShowWarningBox(nullptr, FormatShort1(LoadResString(textId), name).View());
}

// Upper-cased, at most ten characters; empty without an extension.
std::string UpperExtension(const std::string& file)
{
    // The last dot counts only when no separator follows it: in "C:\a.b\file" the dot belongs to
    // the folder, so the extension is empty.
    const std::size_t dot = file.find_last_of('.');
    if (dot == std::string::npos || file.find_first_of("\\:/", dot) != std::string::npos)
        return {};
    std::string extension = file.substr(dot + 1, kLongestExtension);
    return UpperShort(ShortStr(extension)).Str();
}

// Accepts plain digits only. A sign, a space or an empty text answers false and leaves number as
// it was. The limit of nine digits keeps the largest value, 999999999, inside an int, so std::stoi
// cannot throw for overflow.
bool WholeNumber(const std::string& text, int& number)
{
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    number = std::stoi(text);
    return true;
}

bool Exists(const ShortStr& path) { return !path.Empty() && FileExistsShort(path); }

ShortStr Full(const ShortStr& name)
{
    ShortStr full;
    ExpandPath(name, full);
    return full;
}

// Column 1 at the line, the receiving window running its arrival action.
TTextPosition AtLine(int line) { return TTextPosition{1, line, static_cast<std::int32_t>(gtThenAction)}; }

bool OpenLibraryAt(const std::string& path, const TTextPosition* position)
{
    return OpenLibraryFileInEditor(path, position, ResText(kTextLibraryEditor));
}

// Gives the folder at index 0 as a full path without its closing backslash, ready for comparing.
// The answer is empty when the host has no BlankPath service or that service leaves the folder
// empty.
ShortStr FirstBlankFolder()
{
    ShortStr folder, full, stripped;
    if (ScriptHost.BlankPath)
        ScriptHost.BlankPath(0, folder);
    if (folder.Empty())
        return folder;
    ExpandPath(folder, full);
    StripTrailingBackslash(full, stripped);
    return stripped;
}

// An XML form lying in the first blank folder beside its blank opens that
// blank in the blank editor first.
void OpenBlankTwinOf(const ShortStr& xmlFile)
{
    // Both folders are expanded and stripped before the caseless comparison, so a relative name, a
    // closing backslash or a difference in case does not hide a match.
    const ShortStr full = Full(xmlFile);
    ShortStr folder, stripped;
    ExtractDirPart(full, folder);
    StripTrailingBackslash(folder, stripped);
    const ShortStr blankFolder = FirstBlankFolder();
    if (blankFolder.Empty() || CompareShortNoCase(stripped, blankFolder) != 0)
        return;
    ShortStr twin;
    ForceFileExt(full, ShortStr("BLW"), twin);
    // Messages are pumped only when the blank editor did open, and before the caller goes on to
    // open the XML text itself.
    if (Exists(twin) && OpenBlankEditorAt(twin.Str(), TTextPosition{}))
        DrainMessages();
}

void OpenFoundBlankPlace(const ShortStr& file, const ShortStr& place)
{
    std::int32_t number = 0;
    std::string name;
    // The kind returned by the parser tells which output is used: 5 takes the number as a
    // position, 6 takes the name, and 7 takes the number as a line, where the window also runs its
    // arrival action.
    switch (ParseFoundPlace(place.Str(), number, name)) {
    case 5: OpenBlankEditorPosition(file.Str(), 1, number); break;
    case 6: OpenBlankEditor(file.Str(), name, 1); break;
    case 7: OpenBlankEditorAt(file.Str(), AtLine(number)); break;
    default: break;  // the header has no place to go to
    }
}

}  // namespace

int DetectFileEncoding(const ShortStr& file)
{
    using DetectProc = int(WINAPI*)(const wchar_t*);
    // The entry is looked up at each call, so a plug-in without it simply gives 0, which callers
    // treat as "not known".
    auto detect = reinterpret_cast<DetectProc>(PluginProc("envDetectFileEncoding"));
    if (detect == nullptr)
        return 0;
    wchar_t wide[kWideBufferLength];
    ShortStrToWide(file, wide);
    const int answer = detect(wide);
    // The plug-in counts from 0 and this program from 1, which leaves 0 free for "not known": an
    // answer of 1 becomes 2 (DOS), while -1 or 3 becomes 0.
    return answer >= 0 && answer <= 2 ? answer + 1 : 0;
}

void OpenFoundPlace(const ShortStr& file, const ShortStr& place)
{
    const std::string extension = UpperExtension(file.Str());
    // Blanks must branch off before the number check below, because their places have a format of
    // their own that ParseFoundPlace reads.
    if (extension == "BLW")
        return OpenFoundBlankPlace(file, place);
    int line = 0;
    // Outside blanks a place is a bare line number; any other text opens nothing and shows no
    // message.
    if (!WholeNumber(place.Str(), line))
        return;
    const TTextPosition position = AtLine(line);
    if (extension == "TOP") {
        OpenTypicalOperationsFile(file, line);
    } else if (extension == "LVL") {
        OpenLibraryAt(file.Str(), &position);
    } else if (extension == "SRC") {
        OpenLibrarySource(file.Str(), ResText(kTextSourceEditor), &position);
    } else {
        // There is no return here: after its blank has been tried, the XML file is still opened as
        // text, at the found line.
        if (extension == "XML")
            OpenBlankTwinOf(file);
        const int mode = DetectFileEncoding(file);
        OpenTextFile(file.Str(), false, mode == 0 ? 1 : mode, &position);
    }
}

// Tries the kinds by extension, each branch returning once it has acted. A library,
// typical-operations file or source that is not found falls through to the end, where the name is
// tried as an ordinary file; blanks and tables warn and stop instead.
void OpenFileByName(const ShortStr& name, int mode, const TTextPosition* position, bool showInShell)
{
    const std::string extension = UpperExtension(name.Str());
    // Shows the file in the shell, or opens it as asked.
    auto act = [&](const ShortStr& path, auto open) {
        // The opener runs only when the shell is not asked for, so warnings raised inside an
        // opener never appear in shell mode.
        if (showInShell)
            OpenInExplorer(path);
        else
            open();
    };
    const int line = position ? position->Second : 0;

    // A name without an extension is taken as a library first. If no such library exists, the
    // unchanged name reaches the text opening at the end.
    if (extension.empty() || extension == "LVL" || extension == "LVC") {
        ShortStr source;
        GetLibrarySourcePath(UpperShort(name), source);
        if (const ShortStr path = Full(source); Exists(path))
            return act(path, [&] { OpenLibraryAt(path.Str(), position); });
    }
    if (extension == "TOP") {
        ShortStr folder, inFolder;
        if (ScriptHost.TypicalOpsPath)
            ScriptHost.TypicalOpsPath(folder);
        AddBackslash(Full(folder), inFolder);
        inFolder.Append(name.View());
        // A relative name is looked for in the typical-operations folder first and then as
        // expanded by itself. For an absolute name both candidates are the same path.
        for (const ShortStr& path : {IsAbsolutePath(name) ? Full(name) : inFolder, Full(name)})
            if (Exists(path))
                return act(path, [&] { OpenTypicalOperationsFile(path, line); });
    }
    if (extension == "BLW") {
        // Among the blank folders, else where the name points; a blank is
        // never opened as text.
        ShortStr path;
        FindBlankFile(name, true, path);
        if (!Exists(path))
            path = Full(name);
        if (!Exists(path))
            return Warn(kTextNamedFileNotFound, name);
        return act(path, [&] {
                // A line above 0 can only come from a non-null position, so the dereference is
                // valid here. Without a line the blank opens through the position form with zeros.
                const bool opened = line > 0 ? OpenBlankEditorAt(path.Str(), *position)
                                             : OpenBlankEditorPosition(path.Str(), 0, 0);
                if (!opened)
                    Warn(kTextBlankNotOpened, name);
            });
    }
    if (extension == "SRC" || extension == "LVX") {
        const ShortStr source = Full(ResolveSourcePath(name));
        // In the shell an LVX name stands for its compiled program, while in the editor it stands
        // for its source. When the compiled program is absent, the search goes on with the name
        // itself, not with the source.
        if (showInShell && extension == "LVX") {
            ShortStr compiled;
            GetCompiledProgramPathFor(name, compiled);
            if (const ShortStr path = Full(compiled); Exists(path))
                return OpenInExplorer(path);
        } else if (Exists(source)) {
            return act(source, [&] { OpenLibrarySource(source.Str(), ResText(kTextSourceEditor), position); });
        }
    }
    if (extension == "DBF" || extension == "DB") {
        ShortStr folder, path = name;
        // A relative table name is placed under the DBF folder; an absolute one is used as given.
        if (!IsAbsolutePath(name)) {
            GetDbfPath(folder);
            AddBackslash(folder, path);
            path.Append(name.View());
        }
        // A table is shown in its record list, never as text.
        const ShortStr full = Full(path);
        if (!Exists(full))
            return Warn(kTextNamedFileNotFound, name);
        return act(full, [&] { ShowDbfFile(nullptr, full); });
    }
    const ShortStr path = Full(name);
    // A log has its own opener, which takes the code page as a flag, true only for mode 2 (DOS). A
    // missing log drops to the common warning below.
    if (extension == "LOG" && Exists(path))
        return act(path, [&] { OpenLogFile(path.Str(), mode == 2, position); });
    if (!Exists(path))
        return Warn(kTextNamedFileNotFound, name);
    // Mode 0 becomes 1 (Windows) without asking DetectFileEncoding, unlike the opening of found
    // places.
    act(path, [&] { OpenTextFile(path.Str(), false, mode == 0 ? 1 : mode, position); });
}

void BindFoundFileEntries()
{
    FoundFileEntries.OpenFoundFile = &OpenFoundPlace;
    FoundFileEntries.OpenFileByNameShow = [](const ShortStr& name, bool showInShell) {
        OpenFileByName(name, 0, nullptr, showInShell);
    };
    // The slot holds an address, so the provider object has to outlive every use of the entry.
    FoundFileEntries.BlankSearchProvider = &BlankSearchProvider();
    // The window left behind marks its place with the plug-in first.
    FoundFileEntries.SendActiveChildAction7 = &SendMarkToActiveChild;
    FoundFileEntries.ShowGuideTopic = [](const ShortStr& topic) { GuideHelpByName(topic.Str().c_str(), nullptr); };
}
