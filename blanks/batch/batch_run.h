// The frame every batch compile step shares: the three program-wide totals,
// the begin and end lines of the compile log with the elapsed time, the
// message-window routing for the step, and the walk over a list of items
// with its waiter, its continue question after a failure and its summary.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/short_str.h"

class TDialog;

// Outcomes of one item.
enum TBatchOutcome : int {
    kBatchCompiled = 0,
    kBatchFailed = 1,
    kBatchUpToDate = 2,   // skipped: counts as a success and as skipped
    kBatchNoCode = 3,     // nothing to compile: a success
    kBatchPassedOver = 4, // looked at, not counted
    kBatchMissing = 5,    // not there or unreadable: a failure, never asked about, the walk goes on
};

struct TBatchCounts {
    std::int32_t Success = 0;  // skipped items included
    std::int32_t Errors = 0;
    std::int32_t Skipped = 0;
    void Add(const TBatchCounts& other)
    {
        Success += other.Success;
        Errors += other.Errors;
        Skipped += other.Skipped;
    }
};
// The totals of the last step; scripts read them until the next one.
extern TBatchCounts BatchTotals;

// Step text of an argument: text 22109, a blank and the argument in
// double quotes.
std::string BatchArgumentText(const std::string& argument);

// Begin line on construction, end line with the elapsed seconds on
// destruction, both only with kBatchLogLines.
class TBatchLogLines {
public:
    TBatchLogLines(std::uint16_t options, std::string text);
    ~TBatchLogLines();
    TBatchLogLines(const TBatchLogLines&) = delete;
    TBatchLogLines& operator=(const TBatchLogLines&) = delete;

private:
    bool write_;
    std::string text_;
    double start_ = 0;  // ElapsedTicks at the start
};
// The log line texts (exposed for the tests).
std::string BatchBeginLine(const std::string& text);
std::string BatchEndLine(const std::string& text, double seconds);

// The message window's batch routing for a step that is not nested.
class TBatchRouting {
public:
    explicit TBatchRouting(std::uint16_t options);
    ~TBatchRouting();
    TBatchRouting(const TBatchRouting&) = delete;
    TBatchRouting& operator=(const TBatchRouting&) = delete;

private:
    bool set_;
    bool keep_ = false, batch_ = false, log_ = false;
};

// The texts of one kind of walk.
struct TBatchWalkTexts {
    std::uint16_t Waiter;
    std::uint16_t Successes;    // summary, formatted with the count
    std::uint16_t Failures;     // summary, formatted with the count
    std::uint16_t FailedHead;   // continue question: before the item's name
    std::uint16_t FailedTail;   // continue question: after it
    bool BlankBeforeTail;       // sources put a blank line of one blank there
};
extern const TBatchWalkTexts kBlankWalkTexts;
extern const TBatchWalkTexts kTopWalkTexts;
extern const TBatchWalkTexts kSourceWalkTexts;

// Compiles item i; name is what the continue question shows of it.
using TBatchItemCompiler = std::function<TBatchOutcome(std::size_t index, std::string& name)>;

// Walks count items in order: counts, asks after a failure (ASK) or stops
// (BREAK without ASK), advances the waiter after each item (its abort
// stops the walk), shows the summary (kBatchSummary) and adds the counts
// to the totals. The counts of this walk.
TBatchCounts RunBatchWalk(std::uint16_t options, const TBatchWalkTexts& texts, std::size_t count,
                          const TBatchItemCompiler& compile);

// The continue question after a failure: 6 go on, 7 stop, 1 go on and ask
// no more in this walk (anything else stops).
int AskBatchContinue(const TBatchWalkTexts& texts, const std::string& name);
// The question's text (exposed for the tests).
std::string BatchContinueText(const TBatchWalkTexts& texts, const std::string& name);
// Called when the continue question has shown itself (tests answer it).
extern void (*BatchContinueShownHook)(TDialog& dialog);
