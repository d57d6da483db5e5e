// Declared script dialog variables as controls on the dialog's grid.
#include "blanks/code/script_dialog_controls.h"

#include <algorithm>

#include "blanks/code/library_routine_call.h"
#include "script/runtime/routine_descriptor.h"
#include "script/runtime/script_module.h"
#include "ui/dialog.h"
#include "ui/grid_controls.h"
#include "ui/icon_button.h"
#include "ui/value_fields.h"

// Optional: without it an icon's name is used as its path unchanged.
void (*ScriptDialogImagePath)(const ShortStr& name, ShortStr& out) = nullptr;

namespace {

constexpr std::int32_t kFirstButtonId = 21100;
constexpr std::int32_t kLastButtonId = 22100;
// Such a bound needs an extended long double; a 64-bit double ends near 1.8e308.
constexpr long double kNumberRange = 1.1e4932L;
std::int32_t nextButtonId = kFirstButtonId;

// The cast is unchecked, so Link must hold a routine descriptor or null. CreateScriptDialogControl
// sets it after the field is constructed.
TScriptRoutineDescriptor* VariableOf(const TInputField& field)
{
    return static_cast<TScriptRoutineDescriptor*>(field.Link);
}

}  // namespace

TLibCheckedField::TLibCheckedField(TDialog* dialog, int column, int line, int width, std::uint16_t options)
    : TInputField(dialog, column, line, width, 1, options)
{
}

TScriptRoutineDescriptor* TLibCheckedField::BoundVariable() const { return VariableOf(*this); }

bool TLibCheckedField::ButtonAction(ShortStr& text) { return BoundVariable() != nullptr && CheckText(text); }

// The text goes through the script variable of the field's own name, and the routine may change it
// there. It is replaced only when the call worked and the routine answered true; otherwise the
// typed text stays as it was.
bool TLibCheckedField::CheckText(ShortStr& text)
{
    TScriptRoutineDescriptor* variable = BoundVariable();
    if (!variable)
        return false;
    ValueBuffer value;
    value.Text = text;
    bool result = false;
    if (!CallFieldLibraryFunction(variable->RunContext, value, TypeString, result, variable->Library,
                                  variable->Routine, variable->Name, variable->Handler) ||
        !result)
        return false;
    text = value.Text;
    return true;
}

TRecordSelectField::TRecordSelectField(TDialog* dialog, int column, int line, int width, std::uint16_t options)
    : TInputField(dialog, column, line, width, 1, options)
{
}

// Unlike the library-checked field, this one passes its text through a temporary variable, not the
// declared one, and the routine runs with the dialog as the module's run owner.
bool TRecordSelectField::ButtonAction(ShortStr& text)
{
    TScriptRoutineDescriptor* variable = VariableOf(*this);
    if (!variable)
        return false;
    ValueBuffer value;
    value.Text = text;
    bool result = false;
    if (!CallDescriptorLibraryFunction(Dialog, *variable, TypeString, result, value) || !result)
        return false;
    text = value.Text;
    return true;
}

bool CallDescriptorLibraryFunction(TRootObject* owner, TScriptRoutineDescriptor& variable, ValueType expected,
                                   bool& result, ValueBuffer& value)
{
    result = false;
    TScriptContext* module = variable.RunContext;
    if (!module)
        return false;
    // The earlier owner is kept and put back, not cleared, so a call made while another is running
    // leaves the outer one's owner in place.
    TRootObject* savedOwner = module->RunOwner;
    module->RunOwner = owner;
    const bool called = CallLibraryFunction(module, expected, value, result, variable.Library, variable.Routine,
                                            variable.Name, variable.Handler);
    module->RunOwner = savedOwner;
    return called;
}

// Cuts a leading icon mark off the caption: "*^open*Open file" gives the icon "open", above set
// and the caption "Open file". True means a mark was found, even one with an empty name, as in
// "**Text".
bool ParseButtonIcon(std::string& caption, std::string& icon, bool& above)
{
    icon.clear();
    above = false;
    if (caption.empty() || caption[0] != '*')
        return false;
    std::size_t from = 1;
    if (caption.size() > 1 && caption[1] == '^') {
        above = true;
        from = 2;
    }
    const std::size_t close = caption.find('*', from);
    // Without a closing asterisk the whole rest is the icon's name and the caption ends up empty.
    icon = caption.substr(from, close == std::string::npos ? std::string::npos : close - from);
    caption.erase(0, close == std::string::npos ? caption.size() : close + 1);
    return true;
}

// Turns each bar into a carriage return in place and measures the widest part: "Save|and close"
// has parts of 4 and 9 characters, so the width is 9 + 4 = 13. Without a bar the whole length
// counts.
bool SplitButtonCaption(std::string& caption, int& width)
{
    const bool split = caption.find('|') != std::string::npos;
    std::size_t widest = 0, part = 0;
    for (char& ch : caption) {
        if (ch == '|') {
            ch = '\r';
            part = 0;
        } else {
            widest = std::max(widest, ++part);
        }
    }
    width = int(split ? widest : caption.size()) + 4;
    return split;
}

std::int32_t NextScriptButtonId()
{
    // Both ends of the range are handed out, 1001 numbers in all; after 22100 comes 21100 again,
    // so ids are distinct only within one such round.
    const std::int32_t id = nextButtonId;
    if (++nextButtonId > kLastButtonId)
        nextButtonId = kFirstButtonId;
    return id;
}

TWindow* CreateScriptDialogButton(TDialog* dialog, const std::string& caption, int column, int line,
                                  std::int32_t id)
{
    std::string text = caption, icon;
    bool above = false;
    // The parse has to run first in this condition: it also strips the mark from text, which is
    // needed even when the icon's name is empty and a plain text button follows.
    const bool withIcon = ParseButtonIcon(text, icon, above) && !icon.empty();
    int width = 0;
    const bool split = SplitButtonCaption(text, width);
    if (!withIcon)
        return new (std::nothrow)
            TMultiLineButton(dialog, column, line, width, text.c_str(), id, std::uint16_t(id), split ? dbMultiLine : 0);
    ShortStr path(icon);
    if (ScriptDialogImagePath)
        ScriptDialogImagePath(ShortStr(icon), path);
    // The computed width is for text buttons and isn't passed on here, but the bars in the text
    // have already become line breaks.
    return TIconButton::CreateFitted(dialog, path, above, id, text.c_str(), column, line);
}

TWindow* CreateScriptDialogControl(TDialog* dialog, TScriptRoutineDescriptor* variable, bool oneBased)
{
    if (!dialog || !variable)
        return nullptr;
    // Positions counted from 1 are moved to a grid counted from 0, so column 5 becomes 4. Buttons,
    // and all controls when oneBased is set, keep their numbers.
    const int shift = oneBased || variable->Kind == kDialogButton ? 0 : 1;
    const int column = variable->Column - shift, line = variable->Line - shift;
    // The low byte is the longest text a field takes.
    const std::uint16_t length = std::min<std::uint16_t>(variable->Length, 255);
    // The length and the option bits share one word; without the cap at 255 a length of 300 would
    // spill into the options.
    const std::uint16_t lengthWord =
        std::uint16_t(length | ((variable->Flags & kDescriptorReadOnly) ? ifReadOnly : 0));
    // With a length of 40 a width of 10 shows 10 characters, a width of 60 shows 40 and a negative
    // one shows 0; kWidthAsLength shows the full length.
    const int visible = variable->Width != TScriptRoutineDescriptor::kWidthAsLength && variable->Width < length
                            ? std::max(variable->Width, 0)
                            : length;
    // The fallback to the name serves the account field; check boxes and buttons take the caption
    // as declared, even an empty one.
    const std::string& caption = variable->Caption.empty() ? variable->Name : variable->Caption;
    TInputField* input = nullptr;
    TWindow* control = nullptr;
    switch (variable->Kind) {
    case kDialogInput: input = new (std::nothrow) TInputField(dialog, column, line, visible, 1, lengthWord); break;
    case kDialogAccountCode:
        input = new (std::nothrow) TStringValueField(dialog, column, line,
                                                     (variable->Flags & kDescriptorLeafAccount) != 0,
                                                     caption.c_str(), length);
        // The account field takes the read-only bit of the length word too.
        if (input && (lengthWord & ifReadOnly)) {
            input->Options |= ifReadOnly;
            input->Style |= ES_READONLY;
        }
        break;
    case kDialogNumber:
        input = new (std::nothrow) TNumericValueField(dialog, column, line, lengthWord,
                                                      std::uint8_t(variable->Width), -kNumberRange, kNumberRange,
                                                      false);
        break;
    case kDialogDate:
        input = new (std::nothrow) TDateValueField(dialog, column, line, variable->Name.c_str());
        break;
    case kDialogCheckBox: control = TGridCheckBox::Create(dialog, variable->Caption.c_str(), column, line); break;
    case kDialogLibraryChecked:
        input = new (std::nothrow)
            TLibCheckedField(dialog, column, line, visible, std::uint16_t(lengthWord | ifDropButton));
        break;
    case kDialogRecordSelect:
        input = new (std::nothrow)
            TRecordSelectField(dialog, column, line, visible, std::uint16_t(lengthWord | ifDropButton));
        break;
    case kDialogButton:
        control = CreateScriptDialogButton(dialog, variable->Caption, column, line, NextScriptButtonId());
        break;
    case kDialogTime:
        input = new (std::nothrow) TTimeValueField(dialog, column, line, variable->Name.c_str());
        break;
    // An unknown kind leaves before the descriptor's Control is touched.
    default: return nullptr;
    }
    if (input) {
        // The field keeps a plain pointer that its button and check calls use later, so the
        // descriptor must outlive the field.
        input->Link = variable;
        if (variable->Flags & kDescriptorPassword)
            input->Style |= ES_PASSWORD;
        control = input;
    }
    // Stored even when creation failed, so Control is then null and not a control from an earlier
    // dialog.
    variable->Control = control;
    return control;
}

// Must run before a script dialog asks the factory for its controls.
void InstallScriptDialogControls() { ScriptDialogControlFactory = &CreateScriptDialogControl; }
