// The rules of account codes: levels separated by "/", numbered from 0;
// at most 50 characters. These are the one home of the four structural
// operations; the environment plug-in's numbered entries answer through
// them too. Comparison is byte for byte (case and blanks count).
#pragma once

#include <string>
#include <string_view>

inline constexpr std::size_t kAccountCodeMax = 50;

// The number of "/" separators: the index of the deepest level (0 for a
// one-level code); -1 for an empty code (no levels).
int CodeLevelCount(std::string_view code);
inline int AccountCodeLevelCount(std::string_view code) { return CodeLevelCount(code); }
// The code cut after the given level, without the "/", at most 50
// characters; the whole code at or past its deepest level; empty below 0.
std::string CodeLevelPrefix(std::string_view code, int level);
inline std::string AccountCodeLevelPrefix(std::string_view code, int level) { return CodeLevelPrefix(code, level); }
// True when the code lies strictly below the mask code: it begins with the
// mask code followed by "/" (a mask ending in "/" only needs to be followed
// by more). The mask code itself is not below itself.
bool AccountCodeMatchesMask(std::string_view code, std::string_view mask);
// True when the code is the branch code or lies below it.
bool AccountCodeInBranch(std::string_view code, std::string_view branch);
// The code with its old prefix replaced by the new one, cut to 50.
std::string ReplaceCodePrefix(std::string_view code, std::string_view oldPrefix, std::string_view newPrefix);

// Puts "." in front of an empty code or one beginning with "/" (while
// shorter than 50), trims the blanks ending each level and the code; true
// when anything changed.
bool NormalizeAccountCode(std::string& code);
// Not empty, none of " ' * / \ |, no leading or trailing blank.
bool ValidCodeLevel(std::string_view level);
// Every "/"-separated level passes ValidCodeLevel.
bool ValidAccountCode(std::string_view code);
std::string CopyAccountCode(std::string_view source);
// "0/" and the deepest level, cut to 50.
std::string AnalyticItemCode(std::string_view code);
// The first level is "0".
bool IsAnalyticRootCode(std::string_view code);
