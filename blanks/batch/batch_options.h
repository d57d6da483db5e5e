// The option word of the batch compile steps: its bits, its defaults, the
// request text "{WORD,WORD}:argument" that changes it, and the compiler
// options it hands on for every item.
#pragma once

#include <cstdint>
#include <string>

#include "core/short_str.h"

enum : std::uint16_t {
    kBatchAsk = 0x0001,          // after a failure ask whether to go on
    kBatchBreak = 0x0002,        // a failure stops the walk (unless the answer is to go on)
    kBatchSummary = 0x0004,      // a summary box at the end of the step
    kBatchKeepMessages = 0x0008, // the message window keeps earlier messages
    kBatchLogLines = 0x0010,     // begin and end lines, and the step's messages, in the compile log
    kBatchNested = 0x0020,       // the outer step set the message-window routing already
    kBatchMinimal = 0x0040,      // compile only what is out of date
    kBatchLvcFirst = 0x0080,
    kBatchNoStatus = 0x0100,
    kBatchNoWarn = 0x0200,
    kBatchFList = 0x0400,
    kBatchAutoSyncLvc = 0x0800,  // bring the compiled libraries up to date first
};

// Control command and command line: ASK, BREAK, keep messages, log lines,
// NOSTATUS.
inline constexpr std::uint16_t kBatchCommandOptions = 0x011B;
// Menu commands and the blank chooser, before the developer settings.
inline constexpr std::uint16_t kBatchBaseOptions = 0x010F;

// kBatchBaseOptions with [Develop] LVCFirst, FList and AutoSyncLVC of the
// private settings file.
std::uint16_t BatchDefaultOptions();
// The compiler options of every item: status display unless NOSTATUS,
// LVCFirst, no warnings, FList.
std::uint32_t BatchCompileOptions(std::uint16_t options);
// Reads the option words of a request ("{MINIMAL,NOASK}:mask"): the words
// between "{" and "}" (upper-cased, separated by "," or ";", compared
// exactly) change options, later ones winning, unknown ones ignored; the argument is what follows a ":" right after "}" (none
// without it). A text without that form is all argument. The argument is trimmed.
void SplitBatchRequest(const ShortStr& request, std::uint16_t& options, ShortStr& path);
