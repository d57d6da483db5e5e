// Names the run shares with the texts it evaluates: a library, or named
// variables entered into the run's list of named objects.
#include "accounting/typed_value.h"
#include "core/item_collection.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_bodies.h"
#include "script/builtins/control_builtins.h"
#include "script/builtins/program_forms.h"
#include "script/compiler/lexer.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_module.h"

namespace {

// The message for a name that is not an identifier; empty when it is one.
ShortStr NameFault(std::string_view name)
{
    if (name.empty())
        return LoadResString(TextEmptySharedName);
    if (!IsIdentifierStart(name[0]))
        return FormatShort1(LoadResString(TextBadSharedNameStart), ShortStr(name.substr(0, 1)));
    for (const char c : name.substr(1))
        if (!IsIdentifierChar(c))
            return FormatShort1(LoadResString(TextBadSharedNameChar), ShortStr(std::string_view(&c, 1)));
    return ShortStr();
}

}  // namespace

LV_PROCEDURE(ProcShareNames)
{
    const TBlock b(block, 261);
    if (b.Byte(0) != 0)
        return AddNamedObject(run, b.Text(1).View(), nullptr, NamedObjectLibrary);
    auto* list = static_cast<TItemCollection*>(b.Pointer(257));
    for (std::int32_t i = 0; list != nullptr && i < list->Count; ++i) {
        auto* item = static_cast<TSharedName*>(list->ItemAt(i));
        const std::string_view name = HeapStrView(item->Name);
        if (const ShortStr fault = NameFault(name); !fault.Empty()) {
            ReportRuntimeError(run, fault);
            return false;
        }
        // A local dies with its routine and is handed to the run's hook;
        // any other variable is the run's own and outlives the list.
        const std::uint16_t flags =
            NamedObjectRequired | (item->Plain ? NamedObjectBorrowed : NamedObjectKept);
        if (!AddNamedObject(run, name, static_cast<TRootObject*>(item->Variable), flags))
            return false;
    }
    return true;
}
