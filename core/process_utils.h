// Processes and platform: running a command line, loading a library without
// Windows error boxes, COM class and result conventions, the Windows platform
// kind, and posting a program-wide command to the main window.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/short_str.h"

// Texts of RunCommandLine's failures.
constexpr std::uint16_t kTextOutOfResources = 14934;
constexpr std::uint16_t kTextFileNotFound = 14710;
constexpr std::uint16_t kTextInvalidProgram = 14935;

// Starts the command line (SW_SHOWDEFAULT); failures are shown in an error
// box. True when the program was started.
bool RunCommandLine(const ShortStr &command);
HMODULE LoadLibraryQuiet(const ShortStr &name);
bool ProgIdRegistered(const ShortStr &progId);

bool HResultSucceeded(std::int32_t code);
bool IsNegativeInt(std::int32_t code);
std::int32_t MakeHResult(std::uint32_t severity, std::uint32_t facility, std::uint32_t code);

// Platform kinds.
enum : std::uint8_t {
    WindowsUnknown = 0,
    WindowsWin32s = 4,
    WindowsNt3 = 5,
    Windows9x = 6,
    WindowsNt4 = 7,
    WindowsNt5 = 9,
    WindowsNt6 = 10,
};
std::uint8_t DetectWindowsKind();
// Detected once and kept.
std::uint8_t GetWindowsKind();

// The private message by which program-wide commands reach the main window.
constexpr UINT kAppCommandMessage = WM_USER + 502;
// Posts the command to the main window when there is one; else nothing.
void PostAppCommand(std::uint32_t command);
// Takes one program message already waiting for the main window off its
// queue and dispatches it at once; false when none waits.
bool DispatchWaitingAppCommand();
