/*
 * Finds the blanks to compile and feeds them to RunBatchWalk. The walks reduce their source (the
 * cached list, a file mask or one name) to a list of paths, and CompileBlankItem puts a path
 * through its checks: the file exists, it reads as a blank, it needs the compiler and, with
 * kBatchMinimal, it is out of date. What passes is compiled by CompileBlankInFrame as a side
 * effect of making a view frame's window, and the result comes back through a pointer.
 */
#include "blanks/batch/blank_batch.h"

#include <windows.h>

#include <vector>

#include "blanks/batch/batch_options.h"
#include "blanks/chooser/blank_sections.h"
#include "blanks/list/blank_list_cache.h"
#include "blanks/list/blank_list_hooks.h"
#include "blanks/list/blank_list_item.h"
#include "blanks/viewer/viewing_machine.h"
#include "core/folder_files.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "ui/application_base.h"
#include "ui/dialog_utils.h"
#include "script/runtime/compiled_program_file.h"

namespace {

constexpr std::uint16_t kTextBatchCompiling = 22109;

std::string FoundBlankFile(const std::string& name, bool mustExist)
{
    return BlankListHooks.FindBlankFile ? BlankListHooks.FindBlankFile(name, mustExist) : name;
}

bool FileThere(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TBatchCounts WalkFiles(std::uint16_t options, const std::vector<std::string>& files)
{
    return RunBatchWalk(options, kBlankWalkTexts, files.size(), [&](std::size_t i, std::string& title) {
        return CompileBlankItem(options, files[i], title);
    });
}

}  // namespace

bool CompileBlankInFrame(const std::string& path, std::uint32_t compileOptions)
{
    // Stays false unless the viewer writes to it through CompileResult, so a frame that does not
    // get as far as compiling counts as a failure.
    bool compiled = false;
    // In the program the frame is an MDI child like every view frame.
    TWindowBase* client = Application && Application->MainWindow ? Application->MainWindow->ClientWindow() : nullptr;
    auto* frame = new (std::nothrow) TViewFrame(client, path, false, true, compileOptions);
    if (!frame)
        return false;
    // The pointer goes in before the window is made, since the compilation happens during that
    // call; it refers to a local and must not be used after this function.
    frame->Viewer()->CompileResult = &compiled;
    // A compile-only frame compiles while its window is made and refuses
    // to exist; should one stay, it is closed at once.
    if (client) {
        if (TWindowBase* opened = OpenWindowEx(frame, true))
            SendMessageA(opened->HWnd, WM_CLOSE, 0, 0);
    } else if (frame->CreateHandle()) {
        DestroyWindow(frame->HWnd);
    } else {
        delete frame;
    }
    return compiled;
}

TBatchOutcome CompileBlankItem(std::uint16_t options, const std::string& name, std::string& title)
{
    title = name;
    const std::string path = FoundBlankFile(name, true);
    if (path.empty() || !FileThere(path))
        return kBatchMissing;
    std::unique_ptr<TBlankListItem> item = ReadBlankListItem(path);
    if (!item)
        return kBatchMissing;
    title = item->Title;
    // Tested before the compiled program is looked for, so a blank without code counts as
    // kBatchNoCode even with kBatchMinimal.
    if (!BlankUsesCompiler(item->Header))
        return kBatchNoCode;
    if (options & kBatchMinimal) {
        ShortStr compiled;
        // A compiled program whose check cannot be made is compiled again.
        if (!CheckCompiledProgramUpToDate(ShortStr(path), compiled, true))
            return kBatchUpToDate;
    }
    return CompileBlankInFrame(path, BatchCompileOptions(options)) ? kBatchCompiled : kBatchFailed;
}

TBatchCounts WalkBlankList(std::uint16_t options, const std::string* section)
{
    // Constructed before the cache is fetched, so with kBatchLogLines both lines are logged even
    // when there is no list.
    TBatchLogLines lines(options, LoadResString(kTextBatchCompiling).Str() + " " + (section ? *section : std::string()));
    TBlankList* cache = EnsureBlankListCache();
    if (!cache)
        return {};
    // The paths first: compiling may rebuild the cache.
    struct TListed {
        std::string Path;
        bool Compiled;
    };
    std::vector<TListed> listed;
    // Blanks that do not qualify keep their place and come out as kBatchPassedOver, so the waiter
    // runs over the whole list.
    for (const auto& item : *cache)
        listed.push_back({item->Path(), BlankUsesCompiler(item->Header) &&
                                            SectionMatches(section, BlankPartText(item->Header))});
    return RunBatchWalk(options, kBlankWalkTexts, listed.size(), [&](std::size_t i, std::string& title) {
        return listed[i].Compiled ? CompileBlankItem(options, listed[i].Path, title) : kBatchPassedOver;
    });
}

TBatchCounts WalkBlankMask(std::uint16_t options, const std::string& mask)
{
    const ShortStr resolved(FoundBlankFile(mask, false));
    ShortStr folder, pattern;
    ExtractDirPart(resolved, folder);
    ExtractNamePart(resolved, pattern);
    return WalkFiles(std::uint16_t(options & ~kBatchSummary), FolderFilesMatching(folder.Str(), pattern.Str(), false));
}

TBatchCounts WalkOneBlank(std::uint16_t options, const std::string& file)
{
    return WalkFiles(std::uint16_t(options & ~kBatchAsk), {file});
}

void CompileChooserBlanks(std::uint16_t options, const std::string& section)
{
    TBatchLogLines lines(options, LoadResString(kTextBatchCompiling).Str() + " " + section);
    // The totals are cleared here because RunBatchWalk just adds to them.
    BatchTotals = {};
    // An empty section turns into a null pointer, which WalkBlankList takes as no filter.
    WalkBlankList(options, section.empty() ? nullptr : &section);
}
