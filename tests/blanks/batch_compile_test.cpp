// Batch compilation: the request's option words, the walk's counting,
// continue question, stop rules and summary, and the blanks compiled
// through compile-only view frames (by mask, one by one and by chooser
// section), with MINIMAL passing over what is up to date.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "blank_script_support.h"
#include "blanks/batch/batch_options.h"
#include "blanks/batch/batch_run.h"
#include "blanks/batch/blank_batch.h"
#include "blanks/code/blank_code_exchange.h"
#include "blanks/code/document_program_hooks.h"
#include "blanks/list/blank_list_cache.h"
#include "blanks/list/blank_list_hooks.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/runtime/compiled_program.h"
#include "tests/ui/window_picture.h"
#include "ui/dialog.h"

namespace {

std::vector<std::string> boxes;
int WINAPI RecordBox(HWND, LPCSTR text, LPCSTR, UINT)
{
    boxes.push_back(text ? text : "");
    return IDOK;
}

// Answers of the continue question, in order; each asking is counted.
// The answer's button is clicked once the dialog shows (a timer); IDCANCEL
// closes the window.
std::deque<int> answers;
int asked = 0;
TDialog* questionShown = nullptr;
void CALLBACK ClickAnswer(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    // The question saved for a person to look at when LV_SCREENSHOT_DIR
    // names a folder (the last one asked stays).
    if (const char* pictures = std::getenv("LV_SCREENSHOT_DIR"); pictures && *pictures)
        SaveWindowPicture(questionShown->HWnd, std::string(pictures) + "/batch-continue.bmp");
    const int answer = answers.empty() ? IDCANCEL : answers.front();
    if (!answers.empty())
        answers.pop_front();
    TDialogButton* button = questionShown->BarButtonWithCommand(std::uint16_t(answer));
    if (button && button->HWnd && answer != IDCANCEL)
        PostMessageA(button->HWnd, BM_CLICK, 0, 0);
    else
        PostMessageA(questionShown->HWnd, WM_CLOSE, 0, 0);
}
void AnswerContinue(TDialog& dialog)
{
    ++asked;
    questionShown = &dialog;
    SetTimer(nullptr, 0, 20, &ClickAnswer);
}

}  // namespace

TEST(BatchOptions, RequestsChangeTheOptionWordAndNameTheArgument)
{
    const struct {
        const char* request;
        std::uint16_t options;  // from the command default
        const char* argument;
    } cases[] = {
        {"Forms\\*.blw", kBatchCommandOptions, "Forms\\*.blw"},
        {"{FORCE,NOASK}:Forms\\*.blw", kBatchCommandOptions & ~kBatchAsk, "Forms\\*.blw"},
        {"{minimal}", kBatchCommandOptions | kBatchMinimal, ""},
        {"{MINIMAL;FORCE}:a.src", kBatchCommandOptions, "a.src"},          // later words win
        {"{NOBREAK,STATUS,NOWARN,FLIST,LVCFIRST}:x",
         (kBatchCommandOptions & ~(kBatchBreak | kBatchNoStatus)) | kBatchNoWarn | kBatchFList | kBatchLvcFirst, "x"},
        {"{QUICK, NOASK}:x", kBatchCommandOptions, "x"},                    // unknown and blank-led words ignored
        {"{NOASK}x", kBatchCommandOptions & ~kBatchAsk, ""},                // no ":" after "}": no argument
        {"{NOASK:x", kBatchCommandOptions, "{NOASK:x"},                     // no "}": all argument
        {"  a.src  ", kBatchCommandOptions, "a.src"},
    };
    for (const auto& c : cases) {
        std::uint16_t options = kBatchCommandOptions;
        ShortStr argument;
        SplitBatchRequest(ShortStr(c.request), options, argument);
        EXPECT_EQ(options, c.options) << c.request;
        EXPECT_EQ(argument.Str(), c.argument) << c.request;
    }
    // The compiler options every item gets.
    EXPECT_EQ(BatchCompileOptions(kBatchCommandOptions), 0u);
    EXPECT_EQ(BatchCompileOptions(kBatchLvcFirst | kBatchNoWarn | kBatchFList), 0x39u);
}

class BatchWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitLocaleModule();
        savedBox = BoxFunction;
        BoxFunction = &RecordBox;
        boxes.clear();
        answers.clear();
        asked = 0;
        BatchContinueShownHook = &AnswerContinue;
        BatchTotals = {};
    }
    void TearDown() override
    {
        BatchContinueShownHook = nullptr;
        BoxFunction = savedBox;
    }
    // The outcomes in order; how many items were compiled.
    std::size_t Walk(std::uint16_t options, const std::vector<TBatchOutcome>& outcomes, TBatchCounts& counts)
    {
        std::size_t compiled = 0;
        counts = RunBatchWalk(options, kBlankWalkTexts, outcomes.size(), [&](std::size_t i, std::string& name) {
            ++compiled;
            name = "B" + std::to_string(i);
            return outcomes[i];
        });
        return compiled;
    }
    MessageBoxFunction savedBox = nullptr;
};

TEST_F(BatchWalk, FailuresAskStopOrGoOnByTheOptions)
{
    constexpr auto C = kBatchCompiled, F = kBatchFailed;
    const struct {
        const char* name;
        std::uint16_t options;
        std::vector<TBatchOutcome> outcomes;
        std::deque<int> answers;
        std::size_t compiled;
        int asked;
    } cases[] = {
        {"BREAK without ASK stops at the first failure", kBatchBreak, {C, F, C}, {}, 2, 0},
        {"NOBREAK never asks", kBatchAsk, {F, F, C}, {}, 3, 0},
        {"Yes goes on", kBatchAsk | kBatchBreak, {F, F, C}, {IDYES, IDYES}, 3, 2},
        {"No stops", kBatchAsk | kBatchBreak, {F, C}, {IDNO}, 1, 1},
        {"closing the question stops", kBatchAsk | kBatchBreak, {F, C}, {IDCANCEL}, 1, 1},
        {"the third button asks no more", kBatchAsk | kBatchBreak, {F, F, F, C}, {IDOK}, 4, 1},
    };
    for (const auto& c : cases) {
        answers = c.answers;
        asked = 0;
        TBatchCounts counts;
        EXPECT_EQ(Walk(c.options, c.outcomes, counts), c.compiled) << c.name;
        EXPECT_EQ(asked, c.asked) << c.name;
        EXPECT_TRUE(boxes.empty()) << c.name;
    }
    // The third button holds for one walk only: the next walk asks again.
    answers = {IDOK, IDNO};
    asked = 0;
    TBatchCounts counts;
    EXPECT_EQ(Walk(kBatchAsk | kBatchBreak, {F, F}, counts), 2u);
    EXPECT_EQ(Walk(kBatchAsk | kBatchBreak, {F, F}, counts), 1u);
    EXPECT_EQ(asked, 2);
}

TEST_F(BatchWalk, OutcomesCountIntoTheWalkAndTheTotalsWithASummary)
{
    TBatchCounts counts;
    Walk(kBatchSummary, {kBatchCompiled, kBatchUpToDate, kBatchNoCode, kBatchFailed, kBatchPassedOver}, counts);
    EXPECT_EQ(counts.Success, 3);
    EXPECT_EQ(counts.Errors, 1);
    EXPECT_EQ(counts.Skipped, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], FormatShort1(LoadResString(22215), ShortStr("3")).Str() + "\r" +
                            FormatShort1(LoadResString(22216), ShortStr("1")).Str());
    // Walks of one step add up; a walk with nothing counted shows no box.
    Walk(kBatchSummary, {kBatchCompiled, kBatchPassedOver}, counts);
    Walk(kBatchSummary, {kBatchPassedOver}, counts);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], FormatShort1(LoadResString(22215), ShortStr("1")).Str());
    EXPECT_EQ(BatchTotals.Success, 4);
    EXPECT_EQ(BatchTotals.Errors, 1);
    EXPECT_EQ(BatchTotals.Skipped, 1);

    // The question names the item between its two texts.
    EXPECT_EQ(BatchContinueText(kBlankWalkTexts, "Счёт"), ResText(22213) + "\r\"Счёт\".\r\r" + ResText(22214));
    EXPECT_EQ(BatchContinueText(kSourceWalkTexts, "MAIN"), ResText(22267) + "\r\"MAIN\".\r \r" + ResText(22268));
    EXPECT_EQ(BatchEndLine("step", 1.23456), "step" + Cp(" - завершение: 1.235 сек."));
    EXPECT_EQ(BatchBeginLine("step"), "step" + Cp(" - начало"));
}

// Blank files in a folder of their own, compiled by compile-only frames
// with the program's compilers; their programs go beside them.
class BlankBatch : public BatchWalk {
protected:
    void SetUp() override
    {
        BatchWalk::SetUp();
        library = std::make_unique<TScriptLibraryFolder>("lv_blank_batch");
        ASSERT_TRUE(library->Ready);
        folder = TScriptLibraryFolder::Folder();
        savedPrograms = DocumentProgramHooks;
        InstallDocumentPrograms();
        InstallBlankCodeServices();
        savedCompiled = CompiledFolderSetting;
        CompiledFolderSetting.Folder = ShortStr(folder);
        CompiledFolderSetting.Flags = 0;
        savedHooks = BlankListHooks;
        BlankListHooks = TBlankListHooks{};
        BlankListHooks.FolderCount = [] { return 1; };
        BlankListHooks.FolderAt = [](int) { return TScriptLibraryFolder::Folder() + "\\"; };
        DropBlankListCache();
    }
    void TearDown() override
    {
        DropBlankListCache();
        BlankListHooks = savedHooks;
        CompiledFolderSetting = savedCompiled;
        DocumentProgramHooks = savedPrograms;
        ScriptServices.CompileBlankCode = nullptr;
        library.reset();
        BatchWalk::TearDown();
    }
    // A blank with one number field "Sum", the formulae and the section.
    void WriteBlank(const std::string& name, const char* title, const char* section,
                    const std::vector<const char*>& formulae, bool compiler)
    {
        TBlankModel model;
        model.Header.Title.SetText(Cp(title));
        model.Header.Part.SetText(Cp(section));
        for (const char* line : formulae)
            model.Formulae.emplace_back(Cp(line));
        BlankSetUsesCompiler(model.Header, compiler);
        AddDemoField(model, "Sum", kInputNumber, 1);
        StoreBlankFile(model, Path(name + ".BLW"));
        DeleteFileA(Path(name + ".LVX").c_str());
    }
    std::string Path(const std::string& file) const { return folder + "\\" + file; }
    bool Compiled(const std::string& name) const
    {
        return GetFileAttributesA(Path(name + ".LVX").c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    // Last write time of the program, to tell whether it was compiled again.
    ULONGLONG WriteTime(const std::string& name) const
    {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!GetFileAttributesExA(Path(name + ".LVX").c_str(), GetFileExInfoStandard, &data))
            return 0;
        return (ULONGLONG(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    }

    std::unique_ptr<TScriptLibraryFolder> library;
    std::string folder;
    TDocumentProgramHooks savedPrograms;
    TCompiledFolderSetting savedCompiled;
    TBlankListHooks savedHooks;
};

TEST_F(BlankBatch, BlanksOfAMaskCompileCountAndSkipWhatIsUpToDate)
{
    WriteBlank("GOOD", "Хороший", "Отчеты:Квартал", {"Sum = Sum + 1"}, true);
    WriteBlank("BAD", "Плохой бланк с длинным названием: счёт-фактура за квартал", "Отчеты:Год", {"Sum = = 1"},
               true);
    WriteBlank("PLAIN", "Без кода", "Отчеты", {"Sum = 2"}, false);
    const std::uint16_t noBreak = 0;
    TBatchCounts counts = WalkBlankMask(noBreak, Path("*.BLW"));
    EXPECT_EQ(counts.Success, 2);  // GOOD, and PLAIN with nothing to compile
    EXPECT_EQ(counts.Errors, 1);
    EXPECT_EQ(counts.Skipped, 0);
    EXPECT_TRUE(Compiled("GOOD"));
    EXPECT_FALSE(Compiled("BAD"));
    EXPECT_FALSE(Compiled("PLAIN"));

    // MINIMAL passes over the compiled program that is up to date.
    const ULONGLONG before = WriteTime("GOOD");
    counts = WalkBlankMask(kBatchMinimal, Path("G*.BLW"));
    EXPECT_EQ(counts.Success, 1);
    EXPECT_EQ(counts.Skipped, 1);
    EXPECT_EQ(WriteTime("GOOD"), before);

    // With BREAK and ASK the failed blank is named by its title.
    answers = {IDNO};
    asked = 0;
    WalkBlankMask(kBatchAsk | kBatchBreak, Path("BAD.BLW"));
    EXPECT_EQ(asked, 1);

    // An unreadable blank of the walk is a failure without a question: the
    // walk goes on to the next blank whatever the options.
    const std::string junk = Path("GJUNK.BLW");
    std::ofstream(junk, std::ios::binary) << "junk";
    answers = {IDNO};
    asked = 0;
    counts = WalkBlankMask(kBatchAsk | kBatchBreak, Path("G*.BLW"));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(counts.Errors, 1);
    EXPECT_EQ(counts.Success, 1);
    counts = WalkBlankMask(kBatchBreak, Path("G*.BLW"));
    EXPECT_EQ(counts.Errors, 1);
    EXPECT_EQ(counts.Success, 1);
    DeleteFileA(junk.c_str());

    // One blank never asks; a missing one is a failure.
    asked = 0;
    counts = WalkOneBlank(kBatchAsk | kBatchBreak, Path("BAD.BLW"));
    EXPECT_EQ(counts.Errors, 1);
    counts = WalkOneBlank(kBatchAsk | kBatchBreak, Path("NONE.BLW"));
    EXPECT_EQ(counts.Errors, 1);
    EXPECT_EQ(asked, 0);
}

TEST_F(BlankBatch, TheChooserCompilesTheBlanksOfItsSection)
{
    WriteBlank("QUARTER", "Квартал", "Отчеты:Квартал", {"Sum = 1"}, true);
    WriteBlank("YEAR", "Год", "Отчеты:Год", {"Sum = 2"}, true);
    WriteBlank("OTHER", "Прочее", "Прочее", {"Sum = 3"}, true);
    WriteBlank("NOCODE", "Без кода", "Отчеты:Квартал", {"Sum = 4"}, false);
    CompileChooserBlanks(kBatchBaseOptions, Cp("Отчеты:Квартал"));
    EXPECT_TRUE(Compiled("QUARTER"));
    EXPECT_FALSE(Compiled("YEAR"));
    EXPECT_FALSE(Compiled("OTHER"));
    // Blanks without code are only looked at.
    EXPECT_EQ(BatchTotals.Success, 1);
    EXPECT_EQ(BatchTotals.Errors, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], FormatShort1(LoadResString(22215), ShortStr("1")).Str());

    // A folder's section takes the blanks below it; no section all.
    CompileChooserBlanks(0, Cp("Отчеты"));
    EXPECT_TRUE(Compiled("YEAR"));
    EXPECT_FALSE(Compiled("OTHER"));
    EXPECT_EQ(BatchTotals.Success, 2);
    CompileChooserBlanks(0, "");
    EXPECT_TRUE(Compiled("OTHER"));
    EXPECT_EQ(BatchTotals.Success, 3);
}

// Mutated requests: every text splits in bounded time into known option
// bits and an argument no longer than the request.
TEST(BatchOptions, MutatedRequestsSplitSafely)
{
    const std::string seeds[] = {"{FORCE,NOASK}:Forms\\*.blw", "{minimal}", "{NOBREAK;STATUS}:x.src", "a.top"};
    const std::string alphabet = "{};:,*?\\ AKSFORCEMINIMALNOBREAK\xC0\x01";
    std::mt19937 random(48);
    constexpr std::uint16_t kKnown = kBatchAsk | kBatchBreak | kBatchMinimal | kBatchLvcFirst | kBatchNoStatus |
                                     kBatchNoWarn | kBatchFList;
    for (int round = 0; round < 3000; ++round) {
        std::string text = seeds[round % std::size(seeds)];
        for (int change = int(random() % 4); change >= 0; --change) {
            const std::size_t at = text.empty() ? 0 : random() % text.size();
            const char c = alphabet[random() % alphabet.size()];
            switch (random() % 3) {
                case 0: text.insert(at, 1, c); break;
                case 1: if (!text.empty()) text.erase(at, 1); break;
                default: if (!text.empty()) text[at] = c; break;
            }
        }
        std::uint16_t options = 0;
        ShortStr argument;
        SplitBatchRequest(ShortStr(text), options, argument);
        EXPECT_EQ(options & ~kKnown, 0) << text;
        EXPECT_LE(argument.Length(), int(text.size())) << text;
    }
}
