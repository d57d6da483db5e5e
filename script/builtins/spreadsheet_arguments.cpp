// The spreadsheet procedure's arguments and their typed getters.
#include "script/builtins/spreadsheet_arguments.h"

#include <cmath>

#include "core/path_names.h"
#include "core/res_text.h"
#include "script/builtins/argument_source.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/text_lines.h"
#include "script/runtime/value_types.h"

// Hands the spreadsheet procedure its call arguments as checked C++ values. A caller asks by
// position; SheetArgumentAt finds the argument, and its virtual getter compares the stored type
// with the wanted one through Holds before reading the value. Holds reports a mismatch itself, so
// callers just pass the failure on. Output variables override the getters to refuse, and are
// reached through Variable instead.
bool TSheetArgument::Holds(TScriptContext* run, ValueType wanted)
{
    if (Type == wanted)
        return true;
    ShortStr text;
    TypeMismatchText(wanted, Type, text);
    ReportRuntimeError(run, text);
    return false;
}

// The text is built on the first call and later calls return the same buffer, so the pointer
// belongs to the argument and a later change to Value is not seen. A mismatch is not remembered:
// each further call reports it again.
const char* TSheetArgument::Text(TScriptContext* run)
{
    if (!textMade_) {
        if (Type == TypeTextLines) {
            // A text-lines argument without an object reads as an empty text, not as an error.
            textCache_ = Value.Object() != nullptr
                             ? TextObjectToPChar(static_cast<TTextVariable*>(Value.Object()), "")
                             : std::string();
        } else if (Holds(run, TypeString)) {
            textCache_ = Value.Text.Str();
        } else {
            return nullptr;
        }
        // A separate flag is needed because an empty cache is also a valid finished text.
        textMade_ = true;
    }
    return textCache_.c_str();
}

// On a mismatch the caller's string is left as it was; otherwise it is cleared first, so an empty
// argument cannot leave an old path behind.
bool TSheetArgument::Path(TScriptContext* run, std::string& out)
{
    if (!Holds(run, TypeString))
        return false;
    out.clear();
    if (!Value.Text.Empty()) {
        ShortStr full;
        ExpandPath(Value.Text, full);
        out = full.Str();
    }
    return true;
}

// Writes the output only after the type check, as the other value getters do, so the caller must
// test the result before using it.
bool TSheetArgument::Integer(TScriptContext* run, std::int32_t& out)
{
    if (!Holds(run, TypeNumber))
        return false;
    out = RoundToInt32(Value.Number());
    return true;
}

bool TSheetArgument::Real(TScriptContext* run, double& out)
{
    if (!Holds(run, TypeNumber))
        return false;
    out = static_cast<double>(Value.Number());
    return true;
}

bool TSheetArgument::Logical(TScriptContext* run, bool& out)
{
    if (!Holds(run, TypeLogical))
        return false;
    out = Value.Logical();
    return true;
}

bool TSheetArgument::Date(TScriptContext* run, DayNumber& out)
{
    if (!Holds(run, TypeDate))
        return false;
    out = Value.Date();
    return true;
}

bool TSheetArgument::Time(TScriptContext* run, DaySeconds& out)
{
    if (!Holds(run, TypeTime))
        return false;
    out = Value.Time();
    return true;
}

// Null has two causes: another type, which is reported, or a font argument that holds no object,
// which is not.
void* TSheetArgument::Object(TScriptContext* run) { return Holds(run, TypeFont) ? Value.Object() : nullptr; }

namespace {

// Shared by the overrides below, which refuse whatever type the variable has and leave the output
// parameter untouched.
void RefuseOutput(TScriptContext* run) { ReportCompileError(run, LoadResString(TextOutputUsedAsValue)); }

}  // namespace

const char* TSheetVariableArgument::Text(TScriptContext* run)
{
    RefuseOutput(run);
    return nullptr;
}
bool TSheetVariableArgument::Path(TScriptContext* run, std::string&)
{
    RefuseOutput(run);
    return false;
}
bool TSheetVariableArgument::Integer(TScriptContext* run, std::int32_t&)
{
    RefuseOutput(run);
    return false;
}
bool TSheetVariableArgument::Real(TScriptContext* run, double&)
{
    RefuseOutput(run);
    return false;
}
bool TSheetVariableArgument::Logical(TScriptContext* run, bool&)
{
    RefuseOutput(run);
    return false;
}
bool TSheetVariableArgument::Date(TScriptContext* run, DayNumber&)
{
    RefuseOutput(run);
    return false;
}
bool TSheetVariableArgument::Time(TScriptContext* run, DaySeconds&)
{
    RefuseOutput(run);
    return false;
}
void* TSheetVariableArgument::Object(TScriptContext* run)
{
    RefuseOutput(run);
    return nullptr;
}

// With three arguments, positions 0 to 2 are accepted and 3 is reported.
TSheetArgument* SheetArgumentAt(TScriptContext* run, TItemCollection* list, int position)
{
    if (list == nullptr || position < 0 || position >= list->Count) {
        ReportRuntimeErrorText(run, "invalid argument position");
        return nullptr;
    }
    // The cast is not checked at run time, so the list must hold nothing but TSheetArgument
    // objects. It goes through TRootObject, the base class, before narrowing.
    return static_cast<TSheetArgument*>(static_cast<TRootObject*>(list->ItemAt(position)));
}

// A null result has already been reported, either as a bad position or by the getter.
const char* SheetArgumentText(TScriptContext* run, TItemCollection* list, int position)
{
    TSheetArgument* argument = SheetArgumentAt(run, list, position);
    return argument != nullptr ? argument->Text(run) : nullptr;
}

namespace {

// Joins the position check and the getter call for the functions below. Calling through a member
// pointer still dispatches virtually, so &TSheetArgument::Path reaches the refusing override when
// the argument is an output variable.
template <class Out>
bool ApplyAt(TScriptContext* run, TItemCollection* list, int position,
             bool (TSheetArgument::*getter)(TScriptContext*, Out&), Out& out)
{
    TSheetArgument* argument = SheetArgumentAt(run, list, position);
    return argument != nullptr && (argument->*getter)(run, out);
}

}  // namespace

bool SheetArgumentPath(TScriptContext* run, TItemCollection* list, int position, std::string& out)
{
    return ApplyAt(run, list, position, &TSheetArgument::Path, out);
}
// Gives the number rounded to an integer; SheetArgumentReal keeps the fraction.
bool SheetArgumentNumber(TScriptContext* run, TItemCollection* list, int position, std::int32_t& out)
{
    return ApplyAt(run, list, position, &TSheetArgument::Integer, out);
}
bool SheetArgumentReal(TScriptContext* run, TItemCollection* list, int position, double& out)
{
    return ApplyAt(run, list, position, &TSheetArgument::Real, out);
}
bool SheetArgumentLogical(TScriptContext* run, TItemCollection* list, int position, bool& out)
{
    return ApplyAt(run, list, position, &TSheetArgument::Logical, out);
}
bool SheetArgumentDate(TScriptContext* run, TItemCollection* list, int position, DayNumber& out)
{
    return ApplyAt(run, list, position, &TSheetArgument::Date, out);
}
bool SheetArgumentTime(TScriptContext* run, TItemCollection* list, int position, DaySeconds& out)
{
    return ApplyAt(run, list, position, &TSheetArgument::Time, out);
}

void* SheetArgumentObject(TScriptContext* run, TItemCollection* list, int position)
{
    TSheetArgument* argument = SheetArgumentAt(run, list, position);
    return argument != nullptr ? argument->Object(run) : nullptr;
}

// An input argument gives null here without any report, unlike a bad position, so a caller that
// needs a variable must handle null itself.
TTypedValue* SheetArgumentVariable(TScriptContext* run, TItemCollection* list, int position)
{
    TSheetArgument* argument = SheetArgumentAt(run, list, position);
    return argument != nullptr ? argument->Variable() : nullptr;
}
