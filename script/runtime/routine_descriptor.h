// A routine descriptor: one declared field of a script dialog (a typical
// operation's input, a declared dialog variable) with its grid place, its
// control kind and the library routine its button or handler calls.
#pragma once

#include <cstdint>
#include <string>

class TDialog;
class TScriptContext;
class TWindow;
struct TDataBlock;

// Control kinds of a declared dialog variable.
enum : std::uint8_t {
    kDialogInput = 0,
    kDialogAccountCode = 1,
    kDialogNumber = 2,
    kDialogDate = 3,
    kDialogCheckBox = 4,
    kDialogLibraryChecked = 5,
    kDialogRecordSelect = 6,
    kDialogButton = 7,
    kDialogTime = 8,
};

// Flag bits of a declared dialog variable.
inline constexpr std::uint16_t kDescriptorReadOnly = 0x0001;
inline constexpr std::uint16_t kDescriptorLeafAccount = 0x0020;
inline constexpr std::uint16_t kDescriptorPassword = 0x0040;

struct TScriptRoutineDescriptor {
    std::string Name;
    std::int32_t Column = 0;
    std::int32_t Line = 0;
    std::uint16_t Length = 0;
    // Visible characters; kWidthAsLength: as many as the length.
    std::int32_t Width = 0;
    std::uint8_t Kind = kDialogInput;
    std::uint16_t Flags = 0;
    std::string Caption;
    std::string Library;
    std::string Routine;
    TWindow* Control = nullptr;
    TScriptContext* RunContext = nullptr;
    // The compiled program's handler, for compiled runs.
    TDataBlock* Handler = nullptr;

    static constexpr std::int32_t kWidthAsLength = 255;
};

// Makes the control of a declared variable on a dialog (the dialog builder
// adds it); nil when the kind has none. Filled in by the document forms.
extern TWindow* (*ScriptDialogControlFactory)(TDialog* dialog, TScriptRoutineDescriptor* variable, bool oneBased);
