/*
 * Runs a list of items through a caller-supplied compile function and keeps the books of the step.
 * RunBatchWalk is the core: it switches the message routing for its own duration, shows the
 * waiter, turns outcomes into counts, calls AskBatchContinue after a failure when the options want
 * it, and finally adds its counts to BatchTotals. Log lines and routing are scope objects that act
 * in constructor and destructor, so an early return still writes the end line and restores the
 * flags.
 */
#include "blanks/batch/batch_run.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "blanks/batch/batch_options.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/builtins/high_res_timer.h"
#include "script/runtime/diagnostics_logs.h"
#include "script/runtime/script_messages.h"
#include "ui/dialog.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"
#include "ui/waiter.h"

// RunBatchWalk adds to this and does not reset it; a step that wants totals of its own clears it
// first, as CompileChooserBlanks does.
TBatchCounts BatchTotals;
void (*BatchContinueShownHook)(TDialog& dialog) = nullptr;

const TBatchWalkTexts kBlankWalkTexts{22210, 22215, 22216, 22213, 22214, false};
const TBatchWalkTexts kTopWalkTexts{22211, 22219, 22220, 22217, 22218, false};
const TBatchWalkTexts kSourceWalkTexts{22266, 22269, 22270, 22267, 22268, true};

namespace {

enum : std::uint16_t {
    kTextCompiling = 22109,
    kTextContinueTitle = 22212,
};
constexpr std::uint16_t kWalkWaiterFlags = 0x8002;
// The log lines' own words (code page 1251): " - начало",
// " - завершение: ", " сек.".
constexpr const char* kBeginSuffix = " - \xED\xE0\xF7\xE0\xEB\xEE";
constexpr const char* kEndInfix = " - \xE7\xE0\xE2\xE5\xF0\xF8\xE5\xED\xE8\xE5: ";
constexpr const char* kSecondsSuffix = " \xF1\xE5\xEA.";
// Width of the continue question in grid characters: its widest line and a
// margin, within these bounds.
constexpr int kContinueMinWidth = 40;
constexpr int kContinueMaxWidth = 100;

std::string Formatted(std::uint16_t id, std::int32_t count)
{
    return FormatShort1(LoadResString(id), IntToShort(count)).Str();
}

class TBatchContinueDialog : public TDialog {
public:
    TBatchContinueDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                         std::uint8_t barKind, std::string text)
        : TDialog(parent, templateName, width, height, title, barKind), text_(std::move(text))
    {
    }
    // One label a line: an empty line stays a gap of its own height.
    bool BuildControls() override
    {
        // The loop header advances line even on continue, so a piece made of blanks gets no label
        // but still takes up its row.
        int line = 1;
        for (std::size_t start = 0; start <= text_.size(); ++line) {
            std::size_t end = text_.find('\r', start);
            if (end == std::string::npos)
                end = text_.size();
            const std::string piece = text_.substr(start, end - start);
            start = end + 1;
            if (piece.find_first_not_of(' ') == std::string::npos)
                continue;
            TTextLabel* label = TTextLabel::Create(this, piece.c_str(), 2, line);
            if (!label || !AddControl(label, nullptr))
                return false;
        }
        return AddStandardButtons(sbYes | sbNo | sbOk3);
    }
    // Yes goes on, No stops; the third button (OK) goes on asking no more.
    void OnBarButton(std::uint16_t& command) override
    {
        // Yes and No end the dialog with their own ids, which AskBatchContinue returns; OK gets no
        // handling in this override.
        if (command == IDYES || command == IDNO)
            EndModal(command);
    }
    void SetupControls() override
    {
        TDialog::SetupControls();
        if (BatchContinueShownHook)
            BatchContinueShownHook(*this);
    }

private:
    std::string text_;
};

}  // namespace

std::string BatchArgumentText(const std::string& argument)
{
    return ResText(kTextCompiling) + " \"" + argument + "\"";
}

std::string BatchBeginLine(const std::string& text) { return text + kBeginSuffix; }

std::string BatchEndLine(const std::string& text, double seconds)
{
    char elapsed[32];
    // A negative time is written as 0.000; 1.5 seconds give "1.500".
    std::snprintf(elapsed, sizeof elapsed, "%.3f", seconds < 0 ? 0.0 : seconds);
    return text + kEndInfix + elapsed + kSecondsSuffix;
}

// The text is cut to 255 characters, and the clock starts before the begin line is written, so
// that writing counts into the elapsed time.
TBatchLogLines::TBatchLogLines(std::uint16_t options, std::string text)
    : write_((options & kBatchLogLines) != 0), text_(std::move(text).substr(0, 255)), start_(ElapsedTicks())
{
    if (write_)
        WriteBatchLog(BatchBeginLine(text_));
}

TBatchLogLines::~TBatchLogLines()
{
    if (write_)
        WriteBatchLog(BatchEndLine(text_, SecondsSinceTicks(start_)));
}

TBatchRouting::TBatchRouting(std::uint16_t options) : set_(!(options & kBatchNested))
{
    // A nested step changes no flag and, through set_, restores none, so the outer step's routing
    // stays in force.
    if (!set_)
        return;
    keep_ = BatchRoutingFlags.KeepWindow;
    batch_ = BatchRoutingFlags.BatchMode;
    log_ = BatchRoutingFlags.CompileLog;
    BatchRoutingFlags.KeepWindow = (options & kBatchKeepMessages) != 0;
    BatchRoutingFlags.BatchMode = true;
    BatchRoutingFlags.CompileLog = (options & kBatchLogLines) != 0;
}

TBatchRouting::~TBatchRouting()
{
    if (!set_)
        return;
    BatchRoutingFlags.KeepWindow = keep_;
    BatchRoutingFlags.BatchMode = batch_;
    BatchRoutingFlags.CompileLog = log_;
}

std::string BatchContinueText(const TBatchWalkTexts& texts, const std::string& name)
{
    std::string text = ResText(texts.FailedHead) + "\r\"" + name + "\".\r";
    text += texts.BlankBeforeTail ? " \r" : "\r";
    return text + ResText(texts.FailedTail);
}

int AskBatchContinue(const TBatchWalkTexts& texts, const std::string& name)
{
    const std::string text = BatchContinueText(texts, name);
    int lines = 1, widest = 0;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\r', start);
        widest = std::max(widest, int((end == std::string::npos ? text.size() : end) - start));
        if (end == std::string::npos)
            break;
        ++lines;
        start = end + 1;
    }
    // A widest line of 30 characters gives 34, raised to 40; one of 120 gives 124, cut to 100.
    const int width = std::clamp(widest + 4, kContinueMinWidth, kContinueMaxWidth);
    auto* dialog = TDialog::CreateBuilt<TBatchContinueDialog>(nullptr, width, lines + 2,
                                                              ResText(kTextContinueTitle).c_str(), bkBottom, text);
    // When the dialog cannot be built the answer is taken as No, which stops the walk.
    if (!dialog)
        return IDNO;
    const int answer = ExecDialogWithData(dialog, nullptr);
    DisposeObject(dialog);
    return answer;
}

TBatchCounts RunBatchWalk(std::uint16_t options, const TBatchWalkTexts& texts, std::size_t count,
                          const TBatchItemCompiler& compile)
{
    TBatchCounts counts;
    {
        // The inner scope ends before the summary, so the saved routing flags are back and the
        // waiter is gone when the box appears.
        TBatchRouting routing(options);
        TWaiter* waiter = ShowWaiter(std::int32_t(std::min<std::size_t>(count, INT32_MAX)), texts.Waiter,
                                     kWalkWaiterFlags);
        // Without kBatchBreak failures neither stop nor ask, even with kBatchAsk set; an OK answer
        // switches the rest of this walk to the same behaviour.
        bool goOnWithoutAsking = !(options & kBatchBreak);
        for (std::size_t i = 0; i < count; ++i) {
            std::string name;
            const TBatchOutcome outcome = compile(i, name);
            bool stop = false;
            switch (outcome) {
                case kBatchCompiled:
                case kBatchNoCode: ++counts.Success; break;
                // Success includes Skipped: one compiled, one up-to-date and one failed item give
                // Success 2, Skipped 1, Errors 1.
                case kBatchUpToDate:
                    ++counts.Success;
                    ++counts.Skipped;
                    break;
                case kBatchFailed:
                    ++counts.Errors;
                    if (goOnWithoutAsking)
                        break;
                    if (!(options & kBatchAsk)) {
                        stop = true;
                        break;
                    }
                    switch (AskBatchContinue(texts, name)) {
                        case IDYES: break;
                        case IDOK: goOnWithoutAsking = true; break;
                        // No, and whatever else the dialog may return, stops the walk; the failed
                        // item is already counted.
                        default: stop = true; break;
                    }
                    break;
                case kBatchMissing: ++counts.Errors; break;
                case kBatchPassedOver: break;
            }
            // A stop leaves before the waiter is advanced; otherwise passed-over and missing items
            // advance it too, so it follows the position in the list, not the counts.
            if (stop || !WaiterStep(waiter, std::int32_t(i + 1)))
                break;
        }
        if (waiter)
            DisposeObject(waiter);
    }
    if ((options & kBatchSummary) && (counts.Success || counts.Errors)) {
        std::string summary = Formatted(texts.Successes, counts.Success);
        if (counts.Errors)
            summary += "\r" + Formatted(texts.Failures, counts.Errors);
        ShowInfoBox(nullptr, summary);
    }
    // Reached after a stopped walk as well, so the items done so far count in the totals.
    BatchTotals.Add(counts);
    return counts;
}
