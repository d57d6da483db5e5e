// bdesetup.dll and bdesetup.exe: our stand-in of the engine configuration
// check. The diagnostic inspects the engine's lvbde32.ini beside the
// program (where both live): a lock wait ([Engine] LockWaitMs) below a second makes every
// lock another work place holds fail at once, so it proposes the engine's
// default. Accepted, the proposal is written as a script, which
// bdesetup.exe /A "<script>" applies to the same file.
//
// BDESetupDiag flags: 0x01 asked for by the user (a sound setting is told),
// 0x02 always set by the program, 0x04 the locale is the program's own.
// Answers 1 when a proposal was accepted (the script's name in the buffer,
// empty without a buffer), 0 when there is nothing to do. The result flag
// is set when the user asks not to check at start-up again.
//
// Script: lines "Key=Value" of the engine's [Engine] section; only
// LockWaitMs with a whole number 0..600000 is taken.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

using BdeHelpCallback = void(WINAPI*)(const char* text);

extern "C" int WINAPI BDESetupDiag(HWND parent, const wchar_t* title, int flags, wchar_t* script, int scriptSize,
                                   int* resultFlag, BdeHelpCallback help);

inline constexpr int kSoundLockWaitMs = 1000;
inline constexpr int kProposedLockWaitMs = 5000;
inline constexpr int kMaxLockWaitMs = 600000;
inline constexpr wchar_t kProposalTitleSuffix[] = L" - предложение";

// The lock wait a script sets; false when the script is not one we accept.
bool ParseBdeScript(std::string_view script, int& lockWaitMs);
