// The rules of account codes (no dependency beyond the standard library:
// the environment plug-in is built from this file too).
#include "accounting/account_codes.h"

#include <algorithm>

namespace {

// Codes are handled as views of plain text whose levels are found by searching for "/" afresh in
// each call, so there is no shared state. Functions that build a code return a new string and cut
// it to kAccountCodeMax; only NormalizeAccountCode changes its argument. The branch test rests on
// the mask test, and the whole-code check on the single-level check.
constexpr std::string_view kForbiddenInLevel = "\"'*/\\|";

std::string_view CutToMax(std::string_view text) { return text.substr(0, std::min(text.size(), kAccountCodeMax)); }

}  // namespace

int CodeLevelCount(std::string_view code)
{
    if (code.empty())
        return -1;
    return static_cast<int>(std::count(code.begin(), code.end(), '/'));
}

std::string CodeLevelPrefix(std::string_view code, int level)
{
    if (level < 0 || code.empty())
        return {};
    std::size_t end = 0;
    // For "10/2/3" and level 1 the "/" at 2 is passed, the one at 4 ends the search and the result
    // is "10/2".
    for (int seen = 0;; ++seen) {
        end = code.find('/', end);
        if (end == std::string_view::npos)
            return std::string(CutToMax(code));
        if (seen == level)
            return std::string(CutToMax(code.substr(0, end)));
        ++end;
    }
}

bool AccountCodeMatchesMask(std::string_view code, std::string_view mask)
{
    // The size test comes first because code[mask.size()] is read below. Mask "10" takes "10/1"
    // but not "101".
    if (mask.empty() || code.size() <= mask.size() || code.substr(0, mask.size()) != mask)
        return false;
    return mask.back() == '/' || code[mask.size()] == '/';
}

bool AccountCodeInBranch(std::string_view code, std::string_view branch)
{
    return !branch.empty() && (code == branch || AccountCodeMatchesMask(code, branch));
}

bool NormalizeAccountCode(std::string& code)
{
    const std::string before = code;
    if ((code.empty() || code.front() == '/') && code.size() < kAccountCodeMax)
        code.insert(code.begin(), '.');
    for (int level = CodeLevelCount(code); level >= 0; --level) {
        std::size_t end = 0;
        for (int seen = 0; seen <= level; ++seen) {
            // Each level's end is searched again because erasing blanks moves the text: "10 /2 "
            // becomes "10 /2", then "10/2".
            end = code.find('/', seen == 0 ? 0 : end + 1);
            if (end == std::string::npos) {
                end = code.size();
                break;
            }
        }
        std::size_t start = end;
        while (start > 0 && code[start - 1] == ' ')
            --start;
        code.erase(start, end - start);
    }
    while (!code.empty() && code.back() == ' ')
        code.pop_back();
    return code != before;
}

bool ValidCodeLevel(std::string_view level)
{
    if (level.empty() || level.find_first_of(kForbiddenInLevel) != std::string_view::npos)
        return false;
    return level.front() != ' ' && level.back() != ' ';
}

bool ValidAccountCode(std::string_view code)
{
    for (;;) {
        const std::size_t slash = code.find('/');
        // A trailing "/" leaves an empty last level, so "10/" is refused.
        if (!ValidCodeLevel(code.substr(0, slash)))
            return false;
        if (slash == std::string_view::npos)
            return true;
        code.remove_prefix(slash + 1);
    }
}

std::string CopyAccountCode(std::string_view source) { return std::string(CutToMax(source)); }

std::string AnalyticItemCode(std::string_view code)
{
    // "62/5/17" gives "0/17".
    const std::size_t slash = code.rfind('/');
    const std::string_view deepest = slash == std::string_view::npos ? code : code.substr(slash + 1);
    return std::string(CutToMax("0/" + std::string(deepest)));
}

bool IsAnalyticRootCode(std::string_view code) { return code.substr(0, code.find('/')) == "0"; }

std::string ReplaceCodePrefix(std::string_view code, std::string_view oldPrefix, std::string_view newPrefix)
{
    std::string replaced(newPrefix);
    // Only the old prefix's length counts, so the caller must know the code begins with it:
    // "10/2/3" from "10/2" to "11" gives "11/3".
    replaced += code.substr(std::min(oldPrefix.size(), code.size()));
    if (replaced.size() > kAccountCodeMax)
        replaced.resize(kAccountCodeMax);
    return replaced;
}
