// Object classes of the text file and font objects.
#include "script/builtins/object_classes.h"

#include <array>
#include <utility>

#include "script/builtins/argument_forms.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/account_object.h"
#include "script/builtins/automation_variable.h"
#include "script/builtins/filter_objects.h"
#include "script/builtins/script_table_methods.h"
#include "script/builtins/font_object.h"
#include "script/builtins/text_file_methods.h"
#include "script/builtins/transaction_objects.h"
#include "script/builtins/work_table.h"
#include "core/res_text.h"
#include "script/builtins/text_file.h"
#include "script/runtime/script_messages.h"

namespace {

// These live as long as the program because ObjectTypeServices keeps the address of the method
// table. They are empty until InstallObjectClasses fills them.
TObjectMethod TextFileMethods[TextFileMethodCount];
TObjectMethodTable TextFileMethodTable;

bool CallTextFile(TObjectVariable* object, TScriptContext* run, void* block, TTypedValue* result, int method)
{
    // The cast gives null for an object of another class and for a null object, and the call then
    // fails.
    auto* file = dynamic_cast<TTextFileVariable*>(object);
    return file != nullptr && CallTextFileMethod(file->File, run, block, result, method);
}

// Makes the method number part of the function itself, because the shared signature has no
// argument that could carry it.
template <int Method>
bool TextFileMethodBody(TObjectVariable* object, TScriptContext* run, void* block, TTypedValue* result)
{
    return CallTextFile(object, run, block, result, Method);
}

template <int... Methods>
constexpr auto MethodBodies(std::integer_sequence<int, Methods...>)
{
    using Body = bool (*)(TObjectVariable*, TScriptContext*, void*, TTypedValue*);
    // The sequence starts at 0 and methods are numbered from 1, so element 0 calls method 1.
    return std::array<Body, sizeof...(Methods)>{&TextFileMethodBody<Methods + 1>...};
}

template <typename T>
TObjectVariable* Make(std::string_view name, ValueType type)
{
    // When memory is short, the caller gets null instead of an exception.
    auto* object = new (std::nothrow) T;
    if (object == nullptr)
        return nullptr;
    if (!ConstructObjectVariable(object, name, type))
        DisposeObject(object);
    return object;
}

// Like SetNamedProperty below, this fits a callback that knows the object only as an untyped
// pointer. The pointer must be the address of an object variable.
bool AddProperty(void* object, std::string_view name, ValueType type)
{
    return AddNamedProperty(static_cast<TObjectVariable*>(object), name, type);
}

bool SetNamedProperty(void* object, std::string_view name, const ValueBuffer& value)
{
    return SetPropertyByName(static_cast<TObjectVariable*>(object), name, value);
}

}  // namespace

bool TTextFileVariable::Load(TScriptContext* run, void* block, int mode)
{
    // The file name takes the first 256 bytes and one option byte follows, which makes 257. The
    // mode comes from the caller, not from the block.
    const TBlock b(block, 257);
    return File.Open(run, b.Text(0), b.Byte(256), mode);
}

// An open file is one stream: another text file object is never copied
// into this one (told as the program's message). Nothing assigned changes
// nothing; a temporary hands its stream over.
bool TTextFileVariable::Assign(TObjectVariable* other)
{
    if (other == nullptr || other == this)
        return true;
    auto* file = dynamic_cast<TTextFileVariable*>(other);
    if (file == nullptr || !ValuesOfSameType(this, other))
        return false;
    // The check for a temporary comes before the message, since its stream can be moved without
    // having two owners.
    if (file->NameView() == TemporaryObjectName)
        return Adopt(other);
    ReportMessageNoModule(LoadResString(TextFileCannotCopy));
    return false;
}

bool TTextFileVariable::Adopt(TObjectVariable* other)
{
    auto* file = dynamic_cast<TTextFileVariable*>(other);
    if (file == nullptr || !ValuesOfSameType(this, other))
        return false;
    // Taking over its own stream is skipped and counts as success.
    if (file != this)
        File.TakeOver(file->File);
    return true;
}

bool TTextFileVariable::Equals(TObjectVariable* other)
{
    auto* file = dynamic_cast<TTextFileVariable*>(other);
    // Two objects are equal when they are one object or their files count as the same. Null or
    // another class is unequal.
    return file != nullptr && (file == this || File.SameFile(file->File));
}

bool TFontVariable::RegisterProperties() { return DeclareFontProperties(this, AddProperty); }

// The general clearing comes first, so it cannot undo what the font code then sets by name. If it
// fails, the font step is not run.
bool TFontVariable::Clear() { return TObjectVariable::Clear() && ClearFontObject(this, SetNamedProperty); }

bool InstallObjectClasses()
{
    static constexpr auto bodies = MethodBodies(std::make_integer_sequence<int, TextFileMethodCount>());
    // Entry i describes method i + 1 in its key, its argument form and its body, so all three must
    // shift together.
    for (int i = 0; i < TextFileMethodCount; ++i)
        TextFileMethods[i] = TObjectMethod{std::uint16_t(TextFileMethodKey(i + 1)), MethodForm(TypeTextFile, i + 1),
                                           bodies[i]};
    TextFileMethodTable = TObjectMethodTable{TextFileMethods, std::uint16_t(std::size(TextFileMethods))};
    ObjectTypeServices.Make[TypeTextFile] = [](std::string_view name) { return Make<TTextFileVariable>(name, TypeTextFile); };
    ObjectTypeServices.Methods[TypeTextFile] = &TextFileMethodTable;
    // The font class gets only a maker here, with no method table.
    ObjectTypeServices.Make[TypeFont] = [](std::string_view name) { return Make<TFontVariable>(name, TypeFont); };
    // The installers run in this order and the first failure stops the rest, though the text file
    // and font entries above stay set.
    return InstallTransactionObjects() && InstallAccountObject() && InstallFilterObjects() &&
           InstallScriptTableObject() && InstallWorkTableObject() && InstallAutomationObject();
}
