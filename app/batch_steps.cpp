/*
 * Compiles blanks, typical operations, script sources and libraries in batches, and writes an XML
 * list of the libraries that compiled programs name. The steps over sources and typical operations
 * collect their items first, then give RunBatchWalk a callback that compiles one item and returns
 * its outcome; the library steps run a loop of their own. Steps over everything begin with
 * PreCheck, which may rebuild libraries and leaves its counts in the shared BatchTotals. They
 * therefore clear BatchTotals after PreCheck and before their own walks, and CompileAll reads its
 * summary from it at the end.
 */
#include "app/batch_steps.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/data_folders.h"
#include "app/env_plugin.h"
#include "app/file_options.h"
#include "app/menu_files.h"
#include "app/script_programs.h"
#include "app/typical_operation_programs.h"
#include "accounting/statement_services.h"
#include "accounting/typical_operations.h"
#include "blanks/batch/batch_options.h"
#include "blanks/batch/batch_run.h"
#include "blanks/batch/blank_batch.h"
#include "blanks/model/plugin_xml_cursor.h"
#include "core/file_utils.h"
#include "core/folder_files.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "outside/lvplug8/lvplug8.h"
#include "script/compiler/compiled_library.h"
#include "script/compiler/script_library.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/compiled_program_file.h"
#include "script/runtime/name_items.h"
#include "script/runtime/script_messages.h"
#include "ui/waiter.h"

namespace {

enum : std::uint16_t {
    kTextAllBlanks = 14975,
    kTextAllTypicalOperations = 14977,
    kTextAllSources = 15124,
    kTextSyncWaiter = 15137,
    kTextLibraryFailed = 15189,
    kTextLibrarySourceMissing = 15190,
    kTextEverything = 15326,
    kTextEverythingMinimal = 15328,
    kTextSyncDone = 22271,
    kTextOfLooked = 22272,
    kTextEverythingDone = 22307,
    kTextEverythingFailed = 22308,
    kTextCreateDone = 22323,
    kTextCreateWaiter = 15360,
    kTextSyncFailedGoOn = 22334,
};
// The question of the pre-check: an error box whose second button (No) is
// the default.
constexpr std::uint16_t kPreCheckBox = BoxError | BoxDefaultSecond;
constexpr std::uint16_t kWalkWaiterFlags = 0x8002;
std::string Text(std::uint16_t id) { return LoadResString(id).Str(); }

// Clears only the summary bit, so a nested step shows no box of its own while minimal and the
// other options still reach it.
std::uint16_t WithoutSummary(std::uint16_t options) { return std::uint16_t(options & ~kBatchSummary); }

// Decides whether a blank argument is walked as a mask or taken as one file.
bool HasWildcard(const ShortStr& path) { return path.View().find_first_of("*?") != std::string_view::npos; }

// ---- library steps

enum class TLibraryStep { Sync, Create };

// Builds one compiled library from its LVL source: the item's path is resolved to the compiled
// file, and the source is looked for beside it under the same name. Failures are reported here, so
// the caller only has to count the outcome.
TBatchOutcome BuildCompiledLibrary(std::uint16_t options, const std::string& item)
{
    const ShortStr compiled = ResolveCompiledLibraryPath(ShortStr(item));
    ShortStr source;
    ForceFileExt(compiled, ShortStr("LVL"), source);
    source = UpperShort(source);
    if (!FileExistsShort(source)) {
        ReportMessageNoModule(ShortStr(Text(kTextLibrarySourceMissing) + " " + source.Str()));
        return kBatchFailed;
    }
    // A minimal run skips the library when the source is not later than the compiled file: source
    // 10:00 and compiled 10:05 is skipped, and equal times are skipped too. If either time cannot
    // be read, for instance because no compiled file exists yet, the library is built.
    if (options & kBatchMinimal) {
        TFileTime sourceTime, compiledTime;
        if (GetFileTime(source, sourceTime) && GetFileTime(compiled, compiledTime) &&
            FileTimeNotLater(sourceTime, compiledTime))
            return kBatchUpToDate;
    }
    ShortStr name;
    ExtractNamePart(source, name);
    // The query is a hook that may be null; the source is then read with ansi false. Otherwise bit
    // 0 of its answer for the bare file name decides.
    const bool ansi = LibraryFileOptionsQuery && (LibraryFileOptionsQuery(name) & 1);
    std::vector<std::string> lines;
    TNameList list(10, 10);
    // Stays false when the source cannot be read. WriteCompiledLibrary is then not called, and a
    // failed read and a failed write end in the same message.
    bool written = ReadTextFileLines(source, ansi, lines);
    if (written) {
        // Each source line becomes one list item of at most 255 characters, so a line of 300 loses
        // its last 45.
        for (const std::string& line : lines)
            list.AddItem(CreateNameItem(std::string_view(line).substr(0, 255)));
        written = WriteCompiledLibrary(compiled, &list);
    }
    if (!written) {
        ReportMessageNoModule(ShortStr(Text(kTextLibraryFailed) + " " + source.Str()));
        return kBatchFailed;
    }
    return kBatchCompiled;
}

// The library sources the plug-in selects for compiling (options 1, 128,
// 0 over the library folder); an item may hold several names separated
// by ",".
std::vector<std::string> PluginSelectedLibrarySources()
{
    std::vector<std::string> items, names;
    if (!SelectFilesByOption(1, 128, 0, items))
        return names;
    for (const std::string& item : items) {
        // The item is cut to 255 characters before it is split, so names beyond that point are
        // dropped. "A.LVL,,B.LVL" gives two names, as empty pieces are passed over.
        std::string_view rest = std::string_view(item).substr(0, 255);
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            const std::string name(TrimShort(ShortStr(rest.substr(0, comma))).View());
            if (!name.empty())
                names.push_back(name);
            // Without a further comma the rest becomes empty and ends the loop. A comma at the
            // very end does the same, because substr at the length of the view gives an empty
            // view.
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
    }
    return names;
}

// The two steps find their items differently: Sync takes the LVC files already in the library
// folder, whatever extension the mask has, while Create takes the sources the plug-in selects and
// filters them by the mask.
std::vector<std::string> LibraryItems(TLibraryStep step, const ShortStr& mask)
{
    ShortStr folder;
    GetLibraryPath(folder);
    if (step == TLibraryStep::Sync) {
        ShortStr pattern;
        ForceFileExt(mask, ShortStr("LVC"), pattern);
        return FolderFilesMatching(folder.Str(), pattern.Str(), true);
    }
    std::vector<std::string> items;
    const ShortStr upperMask = UpperShort(mask);
    for (const std::string& name : PluginSelectedLibrarySources()) {
        // The mask "*" accepts every selected name without asking the matcher. For other masks
        // both sides are in upper case, so the case of a name does not matter.
        if (mask != "*" && !PluginWildcardMatch(UpperShort(ShortStr(name)), upperMask))
            continue;
        items.push_back(name);  // under the library folder, as the steps take it
    }
    return items;
}

// Clears BatchTotals at once but adds its own counts only at the end, so PreCheck finds the result
// of exactly this step there.
void RunLibraryStep(TLibraryStep step, std::uint16_t options, const ShortStr& mask)
{
    BatchTotals = {};
    TBatchCounts counts;
    std::int32_t looked = 0;
    {
        // The inner block ends the routing and the waiter before the summary box is shown.
        TBatchRouting routing(options);
        const std::vector<std::string> items = LibraryItems(step, mask);
        TWaiter* waiter = ShowWaiter(std::int32_t(items.size()),
                                     step == TLibraryStep::Sync ? kTextSyncWaiter : kTextCreateWaiter,
                                     kWalkWaiterFlags);
        for (const std::string& item : items) {
            switch (BuildCompiledLibrary(options, item)) {
                case kBatchFailed: ++counts.Errors; break;
                // An up-to-date library counts as skipped and as a success. With five libraries,
                // three current, one written and one failed, Success is 4, Skipped 3 and Errors 1,
                // and the summary gives 4 of 5.
                case kBatchUpToDate:
                    ++counts.Skipped;
                    ++counts.Success;
                    break;
                default: ++counts.Success; break;
            }
            // The item just built is already in the looked count when the waiter ends the walk, so
            // a stopped run reports only the items it reached.
            if (!WaiterStep(waiter, ++looked))
                break;
        }
        if (waiter)
            DisposeObject(waiter);
    }
    if (options & kBatchSummary)
        ShowInfoBox(nullptr, Text(step == TLibraryStep::Sync ? kTextSyncDone : kTextCreateDone) + " " +
                                 std::to_string(counts.Success) + " " + Text(kTextOfLooked) + " " +
                                 std::to_string(looked));
    BatchTotals.Add(counts);
}

// ---- the frame of the steps over "all"

// Brings the compiled libraries up to date first when asked; false when
// that failed and the user would rather not go on.
bool PreCheck(std::uint16_t options)
{
    if (!(options & kBatchAutoSyncLvc))
        return true;
    // Runs without a summary box, but a minimal option still applies, so current libraries are not
    // rebuilt. The call overwrites BatchTotals, which is why the next line can test its errors
    // directly.
    SyncLibraries(WithoutSummary(options), ShortStr("*"));
    if (BatchTotals.Errors == 0)
        return true;
    const ShortStr question = FormatShort1(LoadResString(kTextSyncFailedGoOn), IntToShort(BatchTotals.Errors));
    return AskYesNo(nullptr, question.View(), kPreCheckBox);
}

// ---- sources

TBatchCounts WalkSources(std::uint16_t options, const ShortStr& folder, const ShortStr& pattern)
{
    const std::vector<std::string> files = FolderFilesMatching(folder.Str(), pattern.Str(), true);
    // The callback does two jobs for index i: it fills in the module name for the walk, and it
    // compiles the file.
    return RunBatchWalk(options, kSourceWalkTexts, files.size(), [&](std::size_t i, std::string& name) {
        const ShortStr source(files[i]);
        ShortStr module;
        ExtractNamePart(source, module);
        name = module.Str();
        // The result is cast by value, so the numbers CompileSourceIfNeeded returns must stay in
        // step with TBatchOutcome.
        return TBatchOutcome(CompileSourceIfNeeded(nullptr, source, module, BatchCompileOptions(options),
                                                   (options & kBatchMinimal) != 0, true));
    });
}

TBatchCounts WalkAllSources(std::uint16_t options)
{
    return WalkSources(options, SourceFolder(), ShortStr("*.SRC"));
}

// ---- typical operations

// A name without a folder lies in the typical-operations folder.
ShortStr InTypicalOpsFolder(const ShortStr& name)
{
    if (IsAbsolutePath(name))
        return name;
    ShortStr folder, withSlash;
    GetTypicalOpsPath(folder);
    // With no typical-operations folder known, the name is returned as it was given.
    if (folder.Empty())
        return name;
    AddBackslash(folder, withSlash);
    return withSlash + name.View();
}

// The operations of files read for one step; they live as long as it.
struct TTopFileLists {
    // Owns the lists read from files. Operations holds plain pointers into them, and the
    // unique_ptr keeps each list object at its address when this vector grows.
    std::vector<std::unique_ptr<TTypicalOperationList>> Lists;
    // Also takes operations of the program's own list, which is borrowed: that list must not be
    // reloaded or changed while a step still uses these pointers.
    std::vector<const TTypicalOperation*> Operations;
    void Add(const TTypicalOperationList& list)
    {
        for (int i = 0; i < list.Count(); ++i)
            Operations.push_back(list.At(i));
    }
    void AddFile(const std::string& file)
    {
        Lists.push_back(std::make_unique<TTypicalOperationList>());
        // The file is loaded before Add, because Add copies the pointers present at that moment
        // and does not see operations added to the list later.
        LoadTypicalOperationsFile(*Lists.back(), file, kTopBothKinds);
        Add(*Lists.back());
    }
};

// Operations without a program file have nothing to compile: they are
// passed over without a count.
TBatchCounts WalkTypicalOperations(std::uint16_t options, const std::vector<const TTypicalOperation*>& all)
{
    // Filtering comes before the walk so that the size passed to it and the index it hands back
    // both refer to operations that have code.
    std::vector<const TTypicalOperation*> withCode;
    for (const TTypicalOperation* operation : all)
        if (!operation->TextOnly)
            withCode.push_back(operation);
    return RunBatchWalk(options, kTopWalkTexts, withCode.size(), [&](std::size_t i, std::string& name) {
        name = withCode[i]->Name;
        return TBatchOutcome(CompileTypicalOperationProgram(*withCode[i], (options & kBatchMinimal) != 0,
                                                            BatchCompileOptions(options)));
    });
}

// The program's list (read when it is not), then the ".TOP" files of the
// current folder when that is not the typical-operations folder.
TBatchCounts WalkAllTypicalOperations(std::uint16_t options)
{
    if (TypicalOperations() == nullptr)
        LoadTypicalOperationsList();
    TTopFileLists lists;
    // Tested again because the list may still be null after the load; the walk then covers only
    // the files of the current folder.
    if (const TTypicalOperationList* program = TypicalOperations())
        lists.Add(*program);
    char current[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, current);
    ShortStr folder, here, there;
    GetTypicalOpsPath(folder);
    StripTrailingBackslash(ShortStr(current), here);
    StripTrailingBackslash(folder, there);
    // Both folders are compared in upper case and without a trailing backslash, so "C:\Top\" and
    // "c:\top" are the same folder and its files are not added a second time.
    if (UpperShort(here).Str() != UpperShort(there).Str())
        for (const std::string& file : FolderFilesMatching(current, "*.TOP", false))
            lists.AddFile(file);
    return WalkTypicalOperations(options, lists.Operations);
}

}  // namespace

void CompileBlanks(std::uint16_t options)
{
    // Comes before the log lines and the clearing of the totals: when the user declines to go on,
    // neither happens and no blank is walked.
    if (!PreCheck(options))
        return;
    TBatchLogLines lines(options, Text(kTextAllBlanks));
    BatchTotals = {};
    WalkBlankList(options, nullptr);
}

// The forms with a path or mask do not call PreCheck, so the option to sync libraries first has no
// effect in them.
void CompileBlanks(std::uint16_t options, const ShortStr& path)
{
    TBatchLogLines lines(options, BatchArgumentText(path.Str()));
    BatchTotals = {};
    if (HasWildcard(path))
        WalkBlankMask(options, path.Str());
    else
        WalkOneBlank(options, path.Str());
}

void CompileTypicalOperations(std::uint16_t options)
{
    if (!PreCheck(options))
        return;
    TBatchLogLines lines(options, Text(kTextAllTypicalOperations));
    BatchTotals = {};
    WalkAllTypicalOperations(options);
}

void CompileTypicalOperations(std::uint16_t options, const ShortStr& mask)
{
    TBatchLogLines lines(options, BatchArgumentText(mask.Str()));
    BatchTotals = {};
    // The folder is added before the split, so a bare mask such as "A*.TOP" is searched in the
    // typical-operations folder, while an absolute one keeps its own folder.
    const ShortStr resolved = InTypicalOpsFolder(mask);
    ShortStr folder, pattern;
    ExtractDirPart(resolved, folder);
    ExtractNamePart(resolved, pattern);
    TTopFileLists lists;
    for (const std::string& file : FolderFilesMatching(folder.Str(), pattern.Str(), false))
        lists.AddFile(file);
    WalkTypicalOperations(options, lists.Operations);
}

void BatchCompileTopFile(std::uint16_t options, const ShortStr& file)
{
    TBatchLogLines lines(options, BatchArgumentText(file.Str()));
    BatchTotals = {};
    TTopFileLists lists;
    // The name is loaded as one file without a folder search, so wildcards are not expanded here.
    lists.AddFile(InTypicalOpsFolder(file).Str());
    WalkTypicalOperations(options, lists.Operations);
}

void CompileSources(std::uint16_t options)
{
    if (!PreCheck(options))
        return;
    TBatchLogLines lines(options, Text(kTextAllSources));
    BatchTotals = {};
    WalkAllSources(options);
}

void CompileSources(std::uint16_t options, const ShortStr& mask)
{
    TBatchLogLines lines(options, BatchArgumentText(mask.Str()));
    BatchTotals = {};
    // Resolved as a whole first, then split, because WalkSources needs the folder and the name
    // pattern separately.
    const ShortStr resolved = ResolveSourcePath(mask);
    ShortStr folder, pattern;
    ExtractDirPart(resolved, folder);
    ExtractNamePart(resolved, pattern);
    WalkSources(options, folder, pattern);
}

void CompileOneSource(std::uint16_t options, const ShortStr& file)
{
    TBatchLogLines lines(options, BatchArgumentText(file.Str()));
    const ShortStr source = ResolveSourcePath(file);
    if (!FileExistsShort(source)) {
        CompileSourceRequest(file);  // says which file is missing
        return;
    }
    ShortStr module;
    ExtractNamePart(source, module);
    // This path does not go through RunBatchWalk, so it sets up the routing itself, and only once
    // the source is known to exist.
    TBatchRouting routing(options);
    CompileSourceIfNeeded(nullptr, source, module, BatchCompileOptions(options), (options & kBatchMinimal) != 0,
                          true);
}

void CompileAll(std::uint16_t options)
{
    if (!PreCheck(options))
        return;
    TBatchLogLines lines(options, Text((options & kBatchMinimal) ? kTextEverythingMinimal : kTextEverything));
    BatchTotals = {};
    // The three walks run without their own summaries; one box at the end covers them all from
    // BatchTotals.
    WalkAllTypicalOperations(WithoutSummary(options));
    WalkBlankList(WithoutSummary(options), nullptr);
    WalkAllSources(WithoutSummary(options));
    if (!(options & kBatchSummary))
        return;
    std::string summary = FormatShort1(LoadResString(kTextEverythingDone), IntToShort(BatchTotals.Success)).Str();
    // The line about failures appears only when there are some: 12 successes and 2 errors give two
    // lines, 12 and none give one.
    if (BatchTotals.Errors)
        summary += "\r" + FormatShort1(LoadResString(kTextEverythingFailed), IntToShort(BatchTotals.Errors)).Str();
    ShowInfoBox(nullptr, summary);
}

void SyncLibraries(std::uint16_t options, const ShortStr& mask)
{
    RunLibraryStep(TLibraryStep::Sync, options, mask);
}

void CreateCompiledLibraries(std::uint16_t options, const ShortStr& mask)
{
    RunLibraryStep(TLibraryStep::Create, options, mask);
}

// Writes one lvx element for each compiled program that matches, with a library element for each
// name in its header. False means that nothing matched, or that the document could not be created,
// filled or saved.
bool WriteLibraryList(const ShortStr& xmlFile, const ShortStr& programMask)
{
    ShortStr programFolder, pattern;
    GetCompiledProgramFolder(programFolder);
    {
        ShortStr withExtension;
        ForceFileExt(programMask, ShortStr("LVX"), withExtension);
        // Only the name part of the mask counts: a folder in it is dropped, and the search stays
        // in the compiled-program folder.
        ExtractNamePart(withExtension, pattern);
    }
    const std::vector<std::string> programs = FolderFilesMatching(programFolder.Str(), pattern.Str(), false);
    // Left before the document is created, so a mask without matches does not start an XML file.
    if (programs.empty())
        return false;
    ShortStr withExtension, full;
    DefaultFileExt(xmlFile, ShortStr("xml"), withExtension);
    ExpandPath(withExtension, full);
    std::unique_ptr<TPluginXmlCursor> cursor = TPluginXmlCursor::CreateDocument(full, ShortStr("list"));
    if (!cursor || cursor->Failed())
        return false;
    for (const std::string& program : programs) {
        ShortStr name;
        ExtractNamePart(ShortStr(program), name);
        if (!cursor->BeginElement("lvx") || !cursor->SetAttr("filename", name.View()))
            break;
        // The unique_ptr frees the header's list after each program. A program whose header gives
        // no list still gets its lvx element, without libraries.
        if (std::unique_ptr<TNameList> libraries{ReadCompiledProgramHeader(ShortStr(program))})
            for (std::int32_t i = 0; i < libraries->Count; ++i)
                if (!cursor->BeginElement("library") ||
                    !cursor->SetAttr("filename", libraries->At(i)->View()) || !cursor->EndElement())
                    break;
        // The break above leaves only the library loop, so the cursor's failure is tested again
        // here to end the program loop as well.
        if (cursor->Failed() || !cursor->EndElement())
            break;
    }
    // Save is reached only when no cursor call has failed, so a list broken off by a cursor
    // failure is not saved.
    return !cursor->Failed() && cursor->Save();
}
