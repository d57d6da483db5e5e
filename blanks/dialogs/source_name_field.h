// TSourceNameField: the value source inputs of the field parameters dialog,
// each with a picker button. The file kind picks a library source file and
// shows it as a library name; the function kind picks a routine of the
// library named in its file input, of the chosen result type. A picker does
// nothing while inactive; a cancelled picker leaves the text.
#pragma once

#include <cstdint>
#include <string>

#include "ui/input_fields.h"

class TDialog;
class TWindowBase;

enum : int { skFile = 0, skFunction = 1 };

class TSourceNameField : public TInputField {
public:
    // At most 255 characters; width visible characters.
    TSourceNameField(TDialog* dialog, int kind, int column, int line, int width);

    void SetSourcePicker(TInputField* libraryField, bool active, int resultType);

    int Kind = skFile;
    bool Active = false;
    int ResultType = 0;  // 0 text, 1 number, 2 date
    TInputField* LibraryField = nullptr;

    bool ButtonAction(ShortStr& text) override;
};

// The library source file dialog, starting at the full path; true with the
// chosen path. Tests put their own here.
extern bool (*LibrarySourceFileChooser)(TWindowBase* owner, std::string& path);
// Asks for a library file (starting at the text's) and puts its name,
// relative to the library folder when under it, in text; false on Cancel.
bool AskLibraryFileName(TWindowBase* owner, ShortStr& text);

// An input field whose button asks for a library file.
class TLibFileEdit : public TInputField {
public:
    TLibFileEdit(TDialog* dialog, int column, int line, int width);
    bool ButtonAction(ShortStr& text) override;
};
