/*
 * Builds and edits the 16-bit option word that steers a batch compile step. BatchDefaultOptions
 * fills it from the base value and the settings file, SplitBatchRequest changes the caller's word
 * in place from a request text, and BatchCompileOptions translates it into compiler flags. A
 * request is applied on top of whatever word the caller passes in, so the defaults have to be
 * filled in first.
 */
#include "blanks/batch/batch_options.h"

#include <string_view>

#include "core/app_ini.h"
#include "core/text_ops.h"

namespace {

struct TOptionWord {
    std::string_view Word;
    std::uint16_t Set;
    std::uint16_t Clear;
};
// STATUS clears a bit and NOSTATUS sets it, since the stored bit means no status; FORCE has no bit
// of its own either and just clears kBatchMinimal.
constexpr TOptionWord kOptionWords[] = {
    {"MINIMAL", kBatchMinimal, 0},   {"FORCE", 0, kBatchMinimal},     {"ASK", kBatchAsk, 0},
    {"NOASK", 0, kBatchAsk},         {"BREAK", kBatchBreak, 0},       {"NOBREAK", 0, kBatchBreak},
    {"STATUS", 0, kBatchNoStatus},   {"NOSTATUS", kBatchNoStatus, 0}, {"LVCFIRST", kBatchLvcFirst, 0},
    {"NOWARN", kBatchNoWarn, 0},     {"FLIST", kBatchFList, 0},
};

void ApplyOptionWord(std::string_view word, std::uint16_t& options)
{
    for (const TOptionWord& known : kOptionWords)
        if (known.Word == word) {
            options = static_cast<std::uint16_t>((options | known.Set) & ~known.Clear);
            return;
        }
}

}  // namespace

std::uint16_t BatchDefaultOptions()
{
    std::uint16_t options = kBatchBaseOptions;
    const ShortStr ini = GetAppPrivateIniName();
    if (ini.Empty())
        return options;
    if (IniReadBool(ini, "Develop", "LVCFirst", false))
        options |= kBatchLvcFirst;
    if (IniReadBool(ini, "Develop", "FList", false))
        options |= kBatchFList;
    if (IniReadBool(ini, "Develop", "AutoSyncLVC", false))
        options |= kBatchAutoSyncLvc;
    return options;
}

std::uint32_t BatchCompileOptions(std::uint16_t options)
{
    // Example: the base word 0x010F has kBatchNoStatus set and the other three bits clear, so it
    // yields 0; with kBatchLvcFirst added it yields 0x08.
    std::uint32_t flags = 0;
    if (!(options & kBatchNoStatus))
        flags |= 0x01;
    if (options & kBatchLvcFirst)
        flags |= 0x08;
    if (options & kBatchNoWarn)
        flags |= 0x10;
    if (options & kBatchFList)
        flags |= 0x20;
    return flags;
}

void SplitBatchRequest(const ShortStr& request, std::uint16_t& options, ShortStr& path)
{
    const std::string_view text = request.View();
    const std::size_t close = text.find('}');
    if (text.empty() || text.front() != '{' || close == std::string_view::npos) {
        path = TrimShort(request);
        return;
    }
    const std::string words = UpperShort(ShortStr(text.substr(1, close - 1))).Str();
    std::size_t start = 0;
    // With <= an empty list runs once with an empty word, which matches no table row; after the
    // last word start becomes size + 1 and ends the loop.
    while (start <= words.size()) {
        std::size_t end = words.find_first_of(",;", start);
        if (end == std::string::npos)
            end = words.size();
        ApplyOptionWord(std::string_view(words).substr(start, end - start), options);
        start = end + 1;
    }
    const std::string_view rest = text.substr(close + 1);
    path = !rest.empty() && rest.front() == ':' ? TrimShort(ShortStr(rest.substr(1))) : ShortStr();
}
