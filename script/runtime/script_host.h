// What the script subsystem needs of the program around it and cannot see
// itself: settings words of the application shell, the folders and the
// logged-in user, and the windows that show script messages and waiters.
// The shell, the window framework and later the blank and editor parts fill
// these in at start-up; left empty, each service degrades quietly (no
// window, default settings, empty names), so the script language also runs
// in batch runs and tests. Not for script state: runs keep theirs in their
// modules.
#pragma once

#include <cstdint>

#include "core/option_blocks.h"
#include "core/root_object.h"
#include "core/short_str.h"

class TScriptContext;

// The settings words scripts follow are the general options word and the
// program flags word of the settings (GeneralOptions() and ProgramFlags(),
// core/option_blocks.h): the settings dialog's boxes and the scripts' system
// values set the same bits.
inline constexpr std::uint16_t GeneralShowErrorSource = kGeneralShowErrorSource;
inline constexpr std::uint16_t GeneralOutputToPane = kGeneralOutputToPane;
inline constexpr std::uint16_t GeneralOutputToFindLog = kGeneralOutputToFindLog;
inline constexpr std::uint16_t GeneralKeepMessages = kGeneralKeepMessages;
inline constexpr std::uint16_t ProgramFlagTrace = kShellTrace;
inline constexpr std::uint16_t ProgramFlagSqlTrace = kShellSqlTrace;

struct TScriptHost {
    // The working date was fixed by a script's system value (a run-time
    // flag of its own: the general options word's bit of that value holds
    // the settings' closed period).
    bool WorkingDateFixed = false;

    // Folders and names; nullptr gives the empty text.
    void (*DatabasePath)(ShortStr& out) = nullptr;
    void (*LibraryPath)(ShortStr& out) = nullptr;
    void (*SourceFolder)(ShortStr& out) = nullptr;
    void (*TypicalOpsPath)(ShortStr& out) = nullptr;
    void (*BlankPath)(int index, ShortStr& out) = nullptr;
    void (*CurrentUserName)(ShortStr& out) = nullptr;
    void (*DbfPath)(ShortStr& out) = nullptr;
    void (*FilterPath)(ShortStr& out) = nullptr;
    // The first blank archive folder.
    void (*ArchivePath)(ShortStr& out) = nullptr;

    // True while the program's main window exists (messages may then open
    // their window).
    bool (*MainWindowExists)() = nullptr;
    // The window handle of a run owner (0 when its window is gone).
    std::uintptr_t (*OwnerWindowHandle)(TRootObject* owner) = nullptr;
    // An option of the blank the run owner shows; 0 without one.
    std::uint8_t (*BlankOption)(TRootObject* owner, std::uint16_t option) = nullptr;

    // The program-wide busy waiter of scripts (flags as TWaiter's).
    TRootObject* (*OpenWaiter)(int level, int count, std::uint32_t flags, const ShortStr& text) = nullptr;
    void (*SetWaiterText)(TRootObject* waiter, const ShortStr& text) = nullptr;

    // The find tools' log file and output pane.
    void (*FindLogName)(ShortStr& out) = nullptr;
    void (*SetFindLogName)(const ShortStr& name) = nullptr;
    void (*OutputPaneWrite)(const char* text) = nullptr;
    // Opens a text or log file for reading (the log viewer for big files).
    bool (*OpenLogFile)(const ShortStr& path, bool oem) = nullptr;
};

extern TScriptHost ScriptHost;

// Helpers that apply the "nullptr gives empty" rule.
ShortStr HostText(void (*query)(ShortStr&));

// The program-wide script abort flag: set to make every running statement
// stop; cleared by the constant evaluator after each text it evaluates.
extern bool ScriptAbortFlag;
