// The controls of declared script dialog variables: input, account code,
// number, date, time, check box, the two inputs whose button calls the
// variable's library routine, and buttons with an optional picture
// ("*^icon*caption") and several caption lines ("first|second").
#pragma once

#include <cstdint>
#include <string>

#include "core/short_str.h"
#include "core/value_buffer.h"
#include "ui/input_fields.h"

class TDialog;
class TRootObject;
class TWindow;
struct TScriptRoutineDescriptor;

// The picture file of a button's icon name (the program's images folder);
// unbound the name stands as it is.
extern void (*ScriptDialogImagePath)(const ShortStr& name, ShortStr& out);

// An input whose button hands its text to the variable's routine; a true
// answer puts the routine's value in place of the text.
class TLibCheckedField : public TInputField {
public:
    TLibCheckedField(TDialog* dialog, int column, int line, int width, std::uint16_t options);
    TScriptRoutineDescriptor* BoundVariable() const;
    bool ButtonAction(ShortStr& text) override;
    // True when the call succeeded and the routine answered true.
    virtual bool CheckText(ShortStr& text);
};

// An input whose button lets the variable's routine pick a record: a value
// call with the text; a true answer takes the value.
class TRecordSelectField : public TInputField {
public:
    TRecordSelectField(TDialog* dialog, int column, int line, int width, std::uint16_t options);
    bool ButtonAction(ShortStr& text) override;
};

// The value call of a declared variable on its module, with the owner as
// the module's run owner for the call.
bool CallDescriptorLibraryFunction(TRootObject* owner, TScriptRoutineDescriptor& variable, ValueType expected,
                                   bool& result, ValueBuffer& value);

// "*icon*rest" or "*^icon*rest": the icon name out, the caption keeps the
// rest; a caption without a second "*" is all icon name. above: "^".
bool ParseButtonIcon(std::string& caption, std::string& icon, bool& above);
// Each "|" becomes a line break; the widest part (or the whole caption)
// plus 4 is the button's width. True when split.
bool SplitButtonCaption(std::string& caption, int& width);
// Dialog button ids are handed out in turn from 21100 to 22100.
std::int32_t NextScriptButtonId();
TWindow* CreateScriptDialogButton(TDialog* dialog, const std::string& caption, int column, int line,
                                  std::int32_t id);

TWindow* CreateScriptDialogControl(TDialog* dialog, TScriptRoutineDescriptor* variable, bool oneBased);
void InstallScriptDialogControls();
