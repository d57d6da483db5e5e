// The find tools' own text editor: what the find tools and the caret's
// file links open when the outside editor is not in use. It reads the file
// in the code page the opener asks (1 Windows, 2 DOS, any other: the
// program's choice for text files), and on closing it may remember the
// file for the last-text-file command and, opened without a code page,
// makes its code page the program's choice for the next text file.
#pragma once

#include <cstdint>
#include <string>

#include "editors/anti_word.h"
#include "ui/dialog_utils.h"

// What the text editor takes from the shell. Unbound: Windows code page,
// nothing remembered in the program options, no outside editor.
struct TTextFileServices {
    // The program option "text files in the DOS code page".
    bool (*TextFilesInDos)() = nullptr;
    void (*SetTextFilesInDos)(bool dos) = nullptr;
    // The outside editor, when in use, opens the file; false: it is not used.
    bool (*OpenInOutsideEditor)(const std::string& file, bool remember, int mode,
                                const TTextPosition* position) = nullptr;
};
extern TTextFileServices TextFileServices;

// The caption of its windows.
inline constexpr std::uint16_t kTextFindToolsEditorCaption = 14618;

class TFindToolsEditor : public TAntiWord {
public:
    TFindToolsEditor(TWindowBase* parent, const std::string& fileName, bool remember, int mode);

    bool Remember = false;
    std::uint8_t Mode = 0;

    bool CanClose() override;
};

class TFindToolsEditorFrame : public TAntiWordFrame {
public:
    TFindToolsEditorFrame(TWindowBase* parent, const std::string& fileName, bool remember, int mode);
    TAntiWord* CreateTextEditor(const std::string& fileName, int mode) override;
};

// The last remembered text file (relative to the current folder when it
// lies below it); empty when none.
std::string LastTextFile();
void RememberTextFile(const std::string& file);

// Opens a text file in the outside editor when it is in use, else in the
// find tools' editor (an open window of the file is moved to the position
// instead). False when no window could be had.
bool OpenTextFile(const std::string& file, bool remember, int mode, const TTextPosition* position);
// The main window's command: the last remembered file, remembered again.
bool OpenLastTextFile();
