// The record list built-ins' arguments: read as constants in direct
// execution, compiled into argument code and loaded back from it.
#include "script/builtins/record_list_forms.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/field_info.h"
#include "script/builtins/named_field_lists.h"
#include "script/compiler/builtin_calls.h"
#include "script/compiler/builtin_descriptors.h"
#include "script/compiler/code_buffer.h"
#include "script/compiler/compiler.h"
#include "script/compiler/constants.h"
#include "script/compiler/handler_declarations.h"
#include "script/compiler/handler_reference.h"
#include "script/compiler/script_library.h"
#include "script/compiler/lexer.h"
#include "script/runtime/list_handlers.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/text_lines.h"
#include "script/runtime/value_types.h"

namespace {

// Builds the parameter block of the select and edit lists. ParseRecordListArgs reads constants for
// direct execution; CompileRecordListArgs turns the same syntax into argument code, which
// LoadRecordListArgs evaluates at run time. Parsing and loading gather their results in a TBuilt,
// whose owning members free them on failure; TBuilt::Put hands them to the block at the end, and
// FreeRecordListArgs releases them from there. Compile and Load must agree byte for byte on order
// and flags, and an item added to the code needs a version test in Load so that older code still
// reads.
constexpr std::uint16_t TextSelectTitle = 14729, TextEditTitle = 14839, TextFieldListWord = 17529,
                        TextUnknownOption = 15331, TextNoTable = 22150, TextKeyTwice = 22222,
                        TextNoFieldList = 22331, TextTooManyOptions = 14745, TextReferenceTwice = 22332,
                        TextReferenceMissing = 22333;
// The option count is written to the code as a single byte, which 254 fits; the four logicals map
// to bits 0 to 3 of the operations.
constexpr int MaxOptions = 254, MaxLogicals = 4;

// An entry's position in the table below plus 1 is the option's kind, and that number is written
// into compiled code, so entries may be added at the end but not moved.
struct TOptionWord {
    std::uint16_t TextId;
    ValueType Type;
};
// Options 1..11 by kind.
constexpr TOptionWord OptionWords[] = {
    {17510, TypeString}, {17511, TypeString}, {17530, TypeLogical}, {17531, TypeNumber},
    {17554, TypeString}, {17558, TypeLogical}, {17559, TypeString}, {17564, TypeNumber},
    {17565, TypeNumber}, {17566, TypeNumber}, {17576, TypeLogical},
};
// A text object is accepted here but not stored as such: AddFreeValue splits it into string
// values.
constexpr TypeSet FreeValueTypes = TypeBit(TypeNumber) | TypeBit(TypeString) | TypeBit(TypeDate) |
                                   TypeBit(TypeLogical) | TypeBit(TypeTime) | TypeBit(TypeTextLines);
// "@@": every line "name = value" of a text object.
constexpr std::uint8_t OptionAllLines = 255;

bool IsTableType(ValueType type) { return type == TypeWorkTable || type == TypeScriptTable; }

constexpr TypeSet FieldHandlerTypes = TypeBit(TypeNumber) | TypeBit(TypeString) | TypeBit(TypeDate);
constexpr TypeSet AttributeTypes = TypeBit(TypeString) | TypeBit(TypeLogical);

// "(" library "," routine ["(" type ")"]: the head of a column's field
// handler; the type is number, string (the default) or date.
bool ReadFieldHandlerHead(TScriptContext* module, std::string& library, std::string& routine, ValueType& type)
{
    // The closing bracket is left to the caller, because a column's handler may still have
    // attributes after the head.
    ValueBuffer libraryName, routineName;
    if (!ExpectChar(module, '(') || !ExpectToken(module, libraryName, TypeString) || !ExpectChar(module, ',') ||
        !ExpectToken(module, routineName, TypeString))
        return false;
    type = TypeString;
    if (AcceptChar(module, '(')) {
        if (!ReadTypeKeyword(module, type) || (FieldHandlerTypes & TypeBit(type)) == 0) {
            ReportTypeSetMismatch(module, FieldHandlerTypes);
            return false;
        }
        if (!ExpectChar(module, ')'))
            return false;
    }
    library = libraryName.Text.Str();
    routine = routineName.Text.Str();
    return true;
}

// The attribute letters П (edit attribute one), З (two) and О (no handler
// bound), any case; a logical true is attribute one.
std::uint32_t EditFlagsOf(const ValueBuffer& value, ValueType type, bool& unbound)
{
    unbound = false;
    if (type == TypeLogical)
        return value.Logical() ? ColumnEditFlag1 : 0;
    std::uint32_t flags = 0;
    const ShortStr letters = UpperShort(value.Text);  // outlives the loop that reads it
    // Letters add up in any order and unknown ones are ignored, so a text with both edit letters
    // sets both flags and leaves unbound false.
    for (char c : letters.View()) {
        if (c == '\xCF')
            flags |= ColumnEditFlag1;
        else if (c == '\xC7')
            flags |= ColumnEditFlag2;
        else if (c == '\xCE')
            unbound = true;
    }
    return flags;
}

// A compiled routine reference preceded by its 32-bit size.
bool AppendSizedCall(TCodeBuffer* code, const CodeBytes& reference)
{
    // The size goes low byte first: 300 bytes are announced as 44, 1, 0, 0. FetchSizedCall reads
    // it back and refuses a size of 0.
    const std::uint32_t size = std::uint32_t(reference.size());
    const std::uint8_t sizeBytes[4] = {std::uint8_t(size), std::uint8_t(size >> 8), std::uint8_t(size >> 16),
                                       std::uint8_t(size >> 24)};
    return CodeAppend(code, sizeBytes, 4) && CodeAppend(code, reference.data(), std::int32_t(size));
}

// The caller owns the result until it is attached to a column or stored as a reference; null means
// no memory. When compiled code is loaded, library and routine are passed empty, and the caller
// then fills in CompiledCall and replaces the name.
TColumnHandler* NewColumnHandler(TScriptContext* module, std::string library, std::string routine, ValueType type,
                                 std::uint32_t flags)
{
    auto* handler = new (std::nothrow) TColumnHandler;
    if (handler == nullptr)
        return nullptr;
    handler->Handler.Name = std::string("_Handler_") + HandlerLetterOfKind(HandlerLoad);
    handler->Handler.Kind = HandlerLoad;
    handler->Handler.Module = module;
    handler->Handler.Library = std::move(library);
    handler->Handler.Routine = std::move(routine);
    handler->Type = type;
    handler->EditFlags = flags;
    return handler;
}

// ";" then a keyword or "@" name, then "=": the kind, 0 for a free value.
bool ReadOptionHead(TScriptContext* module, std::uint8_t& kind, ShortStr& name)
{
    // The second at-sign is tested before an identifier is read, since @@ has no name and goes
    // straight to the equals sign.
    if (AcceptChar(module, '@')) {
        if (AcceptChar(module, '@')) {
            kind = OptionAllLines;
            return ExpectChar(module, '=');
        }
        kind = 0;
        return ReadIdentifier(module, name, LongNameLimit) && ExpectChar(module, '=');
    }
    if (!ReadIdentifier(module, name, LongNameLimit))
        return false;
    // The kind is the table index plus 1: the fourth word, a number option, gives 4. Zero stays
    // free for values that carry a name of their own.
    for (std::uint8_t i = 0; i < std::size(OptionWords); ++i)
        if (LoadResString(OptionWords[i].TextId).View() == name.View()) {
            kind = std::uint8_t(i + 1);
            return ExpectChar(module, '=');
        }
    ReportCompileError(module, name + " " + LoadResString(TextUnknownOption).View());
    return false;
}

// What the arguments make, gathered before the block takes it.
struct TBuilt {
    ShortStr Title;
    bool HasTitle = false;
    // Borrowed: neither TBuilt nor FreeRecordListArgs frees it. Null makes the built-in use the
    // run's current table.
    void* Table = nullptr;
    bool HasTable = false;
    std::int32_t Row = 0;
    std::uint16_t Operations = 0;
    // One-based position of the key column in Columns, 0 for none.
    std::int32_t Key = 0;
    TOwnedItemList Columns;
    std::unique_ptr<TListHandlers> Handlers;
    // Stays null until the first option arrives; FreeValuesOf accepts that null.
    TOwnedItemList Options;

    // A failed allocation of the column list shows as null Columns, which the parse and load
    // methods test before they read an argument.
    TBuilt() : Columns(NewItemList()), Handlers(std::make_unique<TListHandlers>()) {}

    // Changes just the bit of this position, so logicals that were left out keep their default.
    // Position 2 with false clears the bit of value 4.
    void SetLogical(int position, bool on)
    {
        const std::uint16_t bit = std::uint16_t(1u << position);
        Operations = std::uint16_t(on ? Operations | bit : Operations & ~bit);
    }
    void SetRow(long double number)
    {
        // The bound is tested before rounding, as lround has no defined result for a number
        // outside its range. 5 becomes 4, 2.5 rounds to 3 and becomes 2, and 0, negative or
        // oversized numbers end at 0.
        Row = std::fabs(number) < 2147483647.0L ? std::int32_t(std::lround(double(number))) - 1 : 0;
        if (Row < 0)
            Row = 0;
    }
    // The sign of the width is a switch: a negative width hides the column. The size is cut to a
    // whole number, and 255 stands for none given, so -12.7 stores 12 with ColumnHidden, while 0
    // or 0.5 stores 255. The name is upper-cased for the later lookup among the table's fields.
    bool AddColumn(const ShortStr& name, const ShortStr& caption, long double width, bool readOnly)
    {
        TFieldInfo* info = CreateFieldInfo(UpperShort(name));
        if (info == nullptr || !Columns)
            return false;
        // A null caption makes the built-in keep the caption of the table field.
        info->Caption = caption.Length() > 0 ? NewHeapStr(caption.View()) : nullptr;
        const long double magnitude = std::fabs(width);
        info->Width = magnitude >= 1 && magnitude <= 255 ? std::uint8_t(magnitude) : 255;
        info->Flags = (readOnly ? ColumnReadOnly : 0) | (width < 0 ? ColumnHidden : 0);
        Columns->AddItem(info);
        return true;
    }
    // A free value, or one per line of a text object: "@name" names them
    // name1, name2...; "@@" takes each line's "name = value".
    bool AddFreeValue(TScriptContext* module, std::uint8_t kind, const ShortStr& name, ValueType type,
                      const ValueBuffer& value)
    {
        if (type != TypeTextLines)
            return AddOption(0, name, type, value);
        const auto* lines = dynamic_cast<const TTextVariable*>(static_cast<TObjectVariable*>(value.Object()));
        // A text value without an object contributes no values and is not an error.
        if (lines == nullptr)
            return true;
        for (std::size_t i = 0; i < lines->Lines.size(); ++i) {
            const std::string& line = lines->Lines[i];
            ValueBuffer text;
            ShortStr valueName = name;
            if (kind == OptionAllLines) {
                // The first equals sign splits the line: A = B=C gives the name A and the value
                // B=C, both trimmed. A line without one is an error, and that includes an empty
                // line.
                const std::size_t equals = line.find('=');
                if (equals == std::string::npos) {
                    ReportExpectedText(module, "=");
                    return false;
                }
                valueName = TrimShort(ShortStr(line.substr(0, equals)));
                text.Text = TrimShort(ShortStr(line.substr(equals + 1)));
            } else {
                // Numbers start at 1: with the name Row the third line becomes Row3. Blanks in the
                // line are kept here, unlike in the other form.
                valueName.Append(std::to_string(i + 1));
                text.Text = ShortStr(line);
            }
            if (!AddOption(0, valueName, TypeString, text))
                return false;
        }
        return true;
    }
    // The last column's field handler.
    void AttachHandler(TColumnHandler* handler)
    {
        // Works on the last column, so AddColumn or AddItem must have succeeded just before; with
        // an empty list the index would be -1.
        FieldInfoAttach(static_cast<TFieldInfo*>(Columns->ItemAt(Columns->Count - 1)), handler);
    }
    bool AddOption(std::uint8_t kind, const ShortStr& name, ValueType type, const ValueBuffer& value)
    {
        if (!Options)
            Options = NewItemList();
        auto* option = Options ? new (std::nothrow) TListOption : nullptr;
        if (option == nullptr)
            return false;
        option->Kind = kind;
        option->Name = name.Str();
        option->Type = type;
        option->Value = value;
        Options->AddItem(option);
        return true;
    }
    // The handler references declared with a named list (names compared
    // without regard to case); a repeated name is 22332.
    std::vector<std::unique_ptr<TColumnHandler>> References;
    // Runs parallel to References: the same index gives name and handler, so both must grow
    // together.
    std::vector<std::string> ReferenceNames;
    bool AddReference(TScriptContext* module, const ShortStr& name, std::unique_ptr<TColumnHandler> handler)
    {
        const std::string upper = UpperShort(name).Str();
        for (const std::string& known : ReferenceNames)
            if (known == upper) {
                ReportRuntimeError(module, LoadResString(TextReferenceTwice) + " " + name.View());
                return false;
            }
        ReferenceNames.push_back(upper);
        References.push_back(std::move(handler));
        return true;
    }
    // The columns of a named list, which must exist.
    bool TakeFieldList(TScriptContext* module, const ShortStr& name)
    {
        const TFieldListEntries* entries = FindFieldList(name.View(), false);
        if (entries == nullptr) {
            ReportRuntimeError(module, LoadResString(TextNoFieldList) + " " + name.View());
            return false;
        }
        for (const TFieldListEntry& entry : *entries) {
            TFieldInfo* info = CreateFieldInfo(UpperShort(ShortStr(entry.Field)));
            if (info == nullptr)
                return false;
            info->Caption = entry.Caption.empty() ? nullptr : NewHeapStr(entry.Caption);
            // The named list stores 0 for no width, the block 255.
            info->Width = entry.Width != 0 ? entry.Width : 255;
            info->Flags = ((entry.Flags & FieldListKey) ? ColumnKey : 0) |
                          ((entry.Flags & FieldListReadOnly) ? ColumnReadOnly : 0) |
                          ((entry.Flags & FieldListHidden) ? ColumnHidden : 0);
            Columns->AddItem(info);
            // The item has just been added, so Count is its one-based position. With several key
            // entries the first becomes Key, though each keeps its ColumnKey flag.
            if ((entry.Flags & FieldListKey) != 0 && Key == 0)
                Key = Columns->Count;
            const std::uint32_t editFlags = ((entry.Flags & FieldListEditOne) ? ColumnEditFlag1 : 0) |
                                            ((entry.Flags & FieldListEditTwo) ? ColumnEditFlag2 : 0);
            // The scripts' field-list calls give the reference in the hint.
            const std::string& reference = entry.HandlerName.empty() ? entry.Hint : entry.HandlerName;
            // Without a usable reference the edit flags still need a carrier: a handler of kind
            // HandlerNone, which binds no routine. With no edit flags either, the column gets no
            // attachment.
            if (reference.empty() || (entry.Flags & FieldListNoHandler) != 0) {
                if (editFlags != 0) {
                    auto* flagsOnly = new (std::nothrow) TColumnHandler;
                    if (flagsOnly == nullptr)
                        return false;
                    flagsOnly->Handler.Kind = HandlerNone;
                    flagsOnly->EditFlags = editFlags;
                    AttachHandler(flagsOnly);
                }
                continue;
            }
            const std::string wanted = UpperShort(ShortStr(reference)).Str();
            std::size_t at = 0;
            // Ends at the matching index, or at the size when the entry names a reference that was
            // not declared with the list.
            while (at < ReferenceNames.size() && ReferenceNames[at] != wanted)
                ++at;
            if (at == ReferenceNames.size()) {
                ReportRuntimeError(module, LoadResString(TextReferenceMissing) + " " + reference + " " + entry.Field);
                return false;
            }
            auto* handler = new (std::nothrow) TColumnHandler;
            if (handler == nullptr)
                return false;
            // Copied rather than moved, because several fields of the list may name the same
            // reference; the original goes with TBuilt.
            handler->Handler = References[at]->Handler;
            handler->Type = References[at]->Type;
            handler->EditFlags = editFlags;
            AttachHandler(handler);
        }
        return true;
    }
    // The block takes everything; nothing is left to free here.
    void Put(void* block, std::uint8_t variant)
    {
        const TBlock b(block, RecordListParamsSize);
        const bool edit = variant == RecordListEditVariant;
        b.PutText(RecordListTitleAt,
                  HasTitle ? Title : LoadResString(edit ? TextEditTitle : TextSelectTitle));
        // Stored as two bytes, low one first: 2022 becomes 230 and 7, 1152 becomes 128 and 4. The
        // built-in joins them again as the help context.
        const std::uint16_t help = edit ? 2022 : 1152;
        b.PutByte(RecordListHelpAt, std::uint8_t(help));
        b.PutByte(RecordListHelpAt + 1, std::uint8_t(help >> 8));
        const std::uint16_t operations = std::uint16_t(Operations | (edit ? RecordListEditVariantBit : 0));
        b.PutByte(RecordListOperationsAt, std::uint8_t(operations));
        b.PutByte(RecordListOperationsAt + 1, std::uint8_t(operations >> 8));
        b.PutPointer(RecordListTableAt, Table);
        // From here the block owns the lists and handlers; release leaves the members null, so
        // TBuilt's destructor does not free them again.
        b.PutPointer(RecordListColumnsAt, Columns.release());
        b.PutInt(RecordListRowAt, Row);
        b.PutInt(RecordListKeyAt, Key);
        b.PutPointer(RecordListHandlersAt, Handlers.release());
        b.PutPointer(RecordListOptionsAt, Options.release());
    }
};

// The start value of the operations in an edit list, in direct execution and when loading; a
// select list starts at 0.
constexpr std::uint16_t EditDefaults = RecordListEdit | RecordListAdd | RecordListDelete;

// The stages of the positional part, in the order they may be written.
enum Stage { AtTable, AtTitle, AtColumns, AtRow, AtLogicals, AtHandlers, Done };

}  // namespace

// Walks the positional arguments with a stage that never moves back, so a part may be left out but
// not written late. Each value is placed by its type and the current stage: for a table, a column
// list and the number 3 the stage goes AtTable, AtTitle, AtRow, AtLogicals. Options follow after
// the first semicolon.
template <std::uint8_t Variant>
bool ParseRecordListArgs(TScriptContext* module, void* block)
{
    constexpr bool edit = Variant == RecordListEditVariant;
    TBuilt built;
    if (edit)
        built.Operations = EditDefaults;
    // A call without an opening bracket is valid: the block then gets the default title, no table
    // and an empty column list.
    if (!built.Columns || !AcceptChar(module, '(')) {
        if (!built.Columns)
            return false;
        built.Put(block, Variant);
        return true;
    }
    int stage = AtTable, logicals = 0;
    bool first = true;
    // A semicolon ends the positional part just as the closing bracket does, since options may
    // follow even when no positional argument was written.
    while (!MatchText(module, ")") && !MatchText(module, ";")) {
        if (!first && !ExpectChar(module, ','))
            return false;
        first = false;
        if (AcceptChar(module, '[')) {
            if (stage <= AtColumns) {
                // The stage moves on at once, so a later opening square bracket is taken as the
                // start of the list handlers.
                stage = AtRow;
                if (AcceptKeyword(module, TextFieldListWord)) {
                    ValueBuffer name;
                    if (!ExpectChar(module, '(') || !ExpectToken(module, name, TypeString) || !ExpectChar(module, ')'))
                        return false;
                    // Each further item declares a reference: its name, a colon and a handler
                    // head. Fields of the named list pick these up by name; the select variant
                    // takes none.
                    while (edit && AcceptChar(module, ',')) {
                        ValueBuffer reference;
                        std::string library, routine;
                        ValueType handlerType = TypeString;
                        if (!ExpectToken(module, reference, TypeString) || !ExpectChar(module, ':') ||
                            !ReadFieldHandlerHead(module, library, routine, handlerType) || !ExpectChar(module, ')'))
                            return false;
                        // The flags are 0 here because TakeFieldList takes them from each list
                        // entry.
                        std::unique_ptr<TColumnHandler> handler(
                            NewColumnHandler(module, library, routine, handlerType, 0));
                        if (handler == nullptr || !built.AddReference(module, reference.Text, std::move(handler)))
                            return false;
                    }
                    // The list is resolved after the last reference is in, since TakeFieldList
                    // reports entries whose reference is unknown.
                    if (!ExpectChar(module, ']') || !built.TakeFieldList(module, name.Text))
                        return false;
                    continue;
                }
                do {
                    // The marks stand before the name, the star ahead of the percent sign. A
                    // column written as *%"Sum":"Total":-12 ends with Width 12 and the key,
                    // read-only and hidden flags.
                    const bool key = AcceptChar(module, '*');
                    if (key && built.Key != 0) {
                        ReportCompileError(module, LoadResString(TextKeyTwice));
                        return false;
                    }
                    const bool readOnly = AcceptChar(module, '%');
                    ValueBuffer name, caption, width;
                    caption.Text = ShortStr();
                    long double widthValue = 0;
                    if (!ExpectToken(module, name, TypeString))
                        return false;
                    // A field handler may follow any part, after a ":" or not.
                    const auto handlerNext = [&] { return edit && MatchText(module, "("); };
                    // colon stays true when a colon was read but no part has used it yet; the
                    // branch after AddColumn then insists on a handler.
                    bool colon = AcceptChar(module, ':');
                    if (colon && !handlerNext()) {
                        if (!ExpectToken(module, caption, TypeString))
                            return false;
                        colon = AcceptChar(module, ':');
                        if (colon && !handlerNext()) {
                            if (!ExpectConstant(module, widthValue))
                                return false;
                            // The sign is left out of the test because it just marks a hidden
                            // column. 255 itself passes and is stored like a width that was not
                            // given.
                            if (std::fabs(widthValue) > 255) {
                                ReportByteRangeError(module);
                                return false;
                            }
                            colon = AcceptChar(module, ':');
                        }
                    }
                    // Added before the handler is read, as AttachHandler works on the last column.
                    if (!built.AddColumn(name.Text, caption.Text, widthValue, readOnly))
                        return false;
                    if (handlerNext()) {
                        std::string library, routine;
                        ValueType handlerType = TypeString;
                        ValueBuffer attributes;
                        ValueType attributesType = TypeString;
                        if (!ReadFieldHandlerHead(module, library, routine, handlerType))
                            return false;
                        if (AcceptChar(module, ',')) {
                            if (!ReadConstantToken(module, attributes, attributesType))
                                return false;
                            if ((AttributeTypes & TypeBit(attributesType)) == 0) {
                                ReportTypeSetMismatch(module, AttributeTypes);
                                return false;
                            }
                        }
                        if (!ExpectChar(module, ')'))
                            return false;
                        bool unbound = false;
                        const std::uint32_t flags = EditFlagsOf(attributes, attributesType, unbound);
                        TColumnHandler* handler = NewColumnHandler(module, library, routine, handlerType, flags);
                        if (handler == nullptr)
                            return false;
                        // The routine stays recorded, but the kind HandlerNone makes the built-in
                        // apply just the edit flags.
                        if (unbound)
                            handler->Handler.Kind = HandlerNone;
                        built.AttachHandler(handler);
                    } else if (colon && !ExpectChar(module, '(')) {
                        // A colon after the last part promised a handler; ExpectChar has failed on
                        // what stood there instead.
                        return false;
                    }
                    // The position is known now that the column has been added; Count is its
                    // one-based number.
                    if (key) {
                        built.Key = built.Columns->Count;
                        static_cast<TFieldInfo*>(built.Columns->ItemAt(built.Key - 1))->Flags |= ColumnKey;
                    }
                } while (AcceptChar(module, ','));
                if (!ExpectChar(module, ']'))
                    return false;
                continue;
            }
            // Here a square bracket can mean just the handlers of the list, which exist in the
            // edit variant and may come once: the stage Done rejects a second list.
            if (!edit || stage > AtHandlers) {
                ReportUnexpectedToken(module);
                return false;
            }
            stage = Done;
            do {
                if (!ParseHandlerDecl(module, *built.Handlers))
                    return false;
            } while (AcceptChar(module, ','));
            if (!ExpectChar(module, ']'))
                return false;
            continue;
        }
        ValueBuffer value;
        ValueType type = TypeNone;
        if (!ReadConstantToken(module, value, type))
            return false;
        // A table is accepted as the first value alone. A table value without an object is
        // reported, unlike an omitted table, which falls back to the run's current one.
        if (stage == AtTable && IsTableType(type)) {
            if (value.Object() == nullptr) {
                ReportRuntimeError(module, LoadResString(TextNoTable));
                return false;
            }
            built.Table = value.Object();
            built.HasTable = true;
            stage = AtTitle;
        } else if (stage <= AtTitle && type == TypeString) {
            // The title may also come first, without a table. A second string finds the stage past
            // AtTitle and ends in the type error.
            built.Title = value.Text;
            built.HasTitle = true;
            stage = AtColumns;
        } else if (stage <= AtRow && type == TypeNumber) {
            built.SetRow(value.Number());
            stage = AtLogicals;
        } else if (edit && stage <= AtLogicals && type == TypeLogical && logicals < MaxLogicals) {
            // The running count is the bit position, so the order in which logicals are written
            // decides what they switch. The fourth moves the stage on, and a fifth is a type
            // error.
            built.SetLogical(logicals++, value.Logical());
            stage = logicals < MaxLogicals ? AtLogicals : AtHandlers;
        } else {
            ReportTypeSetMismatch(module, TypeBit(TypeNumber) | TypeBit(TypeLogical));
            return false;
        }
    }
    while (AcceptChar(module, ';')) {
        // Counts stored values, not written options: a text object adds one per line, so a single
        // option can jump past the limit, which is why the test is not for equality.
        if (built.Options && built.Options->Count >= MaxOptions) {
            ReportCompileError(module, LoadResString(TextTooManyOptions));
            return false;
        }
        std::uint8_t kind = 0;
        ShortStr name;
        ValueBuffer value;
        ValueType type = TypeNone;
        if (!ReadOptionHead(module, kind, name))
            return false;
        // Word options have a fixed type and are stored without a name; the kind alone identifies
        // them.
        if (kind > 0 && kind != OptionAllLines) {
            type = OptionWords[kind - 1].Type;
            if (!ExpectToken(module, value, type) || !built.AddOption(kind, ShortStr(), type, value))
                return false;
            continue;
        }
        const TypeSet wanted = kind == OptionAllLines ? TypeBit(TypeTextLines) : FreeValueTypes;
        if (!ReadConstantToken(module, value, type))
            return false;
        if ((wanted & TypeBit(type)) == 0) {
            ReportTypeSetMismatch(module, wanted);
            return false;
        }
        if (!built.AddFreeValue(module, kind, name, type, value))
            return false;
    }
    if (!ExpectChar(module, ')'))
        return false;
    // Reached once the closing bracket is read, so a failed parse leaves the block as it was.
    built.Put(block, Variant);
    return true;
}

// A column width written as a number constant (a minus sign allowed)
// is checked as the direct execution checks it; the lexer stays where it
// was.
static bool ConstantWidthTooWide(TScriptContext* compiler)
{
    const auto ColumnInSourceLine = [] { return SourceColumn <= SourceLine.Length(); };
    const auto CharAtColumn = [] { return SourceLine.At(SourceColumn); };
    // The scan moves the source column, so the lexer state is saved here and restored before the
    // return; the width expression is compiled from the same text afterwards.
    TLexerState saved;
    SaveLexerState(saved);
    bool tooWide = false;
    if (SkipBlanks(compiler)) {
        // The minus is skipped because the limit concerns the size of the width.
        if (CharAtColumn() == '-')
            ++SourceColumn;
        if (ColumnInSourceLine() && CharAtColumn() >= '0' && CharAtColumn() <= '9') {
            ShortStr digits;
            while (ColumnInSourceLine() && ((CharAtColumn() >= '0' && CharAtColumn() <= '9') || CharAtColumn() == '.')) {
                digits.Append(CharAtColumn());
                ++SourceColumn;
            }
            const bool ends = !ColumnInSourceLine() || !IsIdentifierChar(CharAtColumn());
            if (ends && SkipBlanks(compiler) && ColumnInSourceLine()) {
                const char next = CharAtColumn();
                // A number counts as the whole width when a separator follows it. 300 before a
                // closing square bracket is too wide; 300 - 100 is an expression and passes, and
                // its value is tested when the argument code is loaded.
                if (next == ':' || next == ',' || next == ']' || next == '(')
                    tooWide = std::strtold(std::string(digits.View()).c_str(), nullptr) > 255;
            }
        }
    }
    RestoreLexerState(saved);
    return tooWide;
}

// Compiled: the positional parts go to side buffers and are written in
// the order of the argument code once the whole list is read.
template <std::uint8_t Variant>
bool CompileRecordListArgs(TScriptContext* compiler, TCodeBuffer* code)
{
    constexpr bool edit = Variant == RecordListEditVariant;
    // Source order and code order differ, and the flag in front of a part depends on whether the
    // part occurs, so each has its own buffer until the end.
    TOwnedCodeBuffer table = NewSideCodeBuffer(), title = NewSideCodeBuffer(), row = NewSideCodeBuffer(),
                     columns = NewSideCodeBuffer(), logicals = NewSideCodeBuffer(), options = NewSideCodeBuffer();
    if (!table || !title || !row || !columns || !logicals || !options)
        return false;
    bool hasTable = false, hasTitle = false, hasRow = false, named = false;
    std::uint16_t columnCount = 0, key = 0;
    std::uint8_t logicalCount = 0, handlerCount = 0, optionCount = 0;
    std::vector<std::uint8_t> handlers;
    ValueType tableType = TypeWorkTable;
    // For a part that may be left out the code holds 1 when it is absent and 0 when it follows,
    // the sense that Given expects.
    const std::uint8_t one = 1, zero = 0;
    int stage = AtTable;
    if (AcceptChar(compiler, '(')) {
        bool first = true;
        while (!MatchText(compiler, ")") && !MatchText(compiler, ";")) {
            if (!first && !ExpectChar(compiler, ','))
                return false;
            first = false;
            if (AcceptChar(compiler, '[')) {
                if (stage <= AtColumns) {
                    stage = AtRow;
                    if (AcceptKeyword(compiler, TextFieldListWord)) {
                        // The list's name goes into the column buffer ahead of the references,
                        // which is the order Load reads.
                        named = true;
                        if (!ExpectChar(compiler, '(') ||
                            !CompileExpressionOfType(compiler, columns.get(), TypeString) || !ExpectChar(compiler, ')'))
                            return false;
                        while (edit && AcceptChar(compiler, ',')) {
                            std::string library, routine;
                            ValueType handlerType = TypeString;
                            CodeBytes reference;
                            if (!CompileExpressionOfType(compiler, columns.get(), TypeString) ||
                                !ExpectChar(compiler, ':') ||
                                !ReadFieldHandlerHead(compiler, library, routine, handlerType) ||
                                !ExpectChar(compiler, ')') ||
                                !CompileHandlerRoutineReference(static_cast<TCompiler*>(compiler), reference, library,
                                                                TypeNone, handlerType, routine))
                                return false;
                            if (!AppendSizedCall(columns.get(), reference))
                                return false;
                            // Counts references here, since the columns of a named list are not
                            // known until run time; Load reads the same word for both uses.
                            ++columnCount;
                        }
                        if (!ExpectChar(compiler, ']'))
                            return false;
                        continue;
                    }
                    do {
                        if (AcceptChar(compiler, '*')) {
                            if (key != 0) {
                                ReportCompileError(compiler, LoadResString(TextKeyTwice));
                                return false;
                            }
                            // The column is not counted yet, hence the plus 1: a star on the third
                            // column gives 3.
                            key = std::uint16_t(columnCount + 1);
                        }
                        const std::uint8_t readOnly = AcceptChar(compiler, '%') ? 1 : 0;
                        if (!CodeAppend(columns.get(), &readOnly, 1) ||
                            !CompileExpressionOfType(compiler, columns.get(), TypeString))
                            return false;
                        const auto handlerNext = [&] { return edit && MatchText(compiler, "("); };
                        bool colon = AcceptChar(compiler, ':');
                        // Caption and width each leave a flag byte, written or not, because Load
                        // reads both. A column with just a caption gives 0, the caption's code, 1.
                        for (int part = 0; part < 2; ++part) {
                            const bool given = colon && !handlerNext();
                            // A width that is a plain number is refused at compile time; Load
                            // tests the value of computed ones.
                            if (given && part == 1 && ConstantWidthTooWide(compiler)) {
                                ReportByteRangeError(compiler);
                                return false;
                            }
                            if (!CodeAppend(columns.get(), given ? &zero : &one, 1) ||
                                (given && !CompileExpressionOfType(compiler, columns.get(),
                                                                   part == 0 ? TypeString : TypeNumber)))
                                return false;
                            if (given)
                                colon = AcceptChar(compiler, ':');
                        }
                        if (handlerNext()) {
                            std::string library, routine;
                            ValueType handlerType = TypeString;
                            if (!ReadFieldHandlerHead(compiler, library, routine, handlerType) ||
                                !CodeAppend(columns.get(), &zero, 1))
                                return false;
                            const bool attributes = AcceptChar(compiler, ',');
                            // This flag has the opposite sense of those before it: 1 means that
                            // attributes follow.
                            if (!CodeAppend(columns.get(), attributes ? &one : &zero, 1))
                                return false;
                            if (attributes) {
                                ValueType attributesType = TypeNone;
                                if (!CompileExpression(compiler, columns.get(), attributesType))
                                    return false;
                                if ((AttributeTypes & TypeBit(attributesType)) == 0) {
                                    ReportTypeSetMismatch(compiler, AttributeTypes);
                                    return false;
                                }
                            }
                            // The routine reference is compiled last so that its sized code stands
                            // behind the attributes, where Load fetches it.
                            CodeBytes reference;
                            if (!ExpectChar(compiler, ')') ||
                                !CompileHandlerRoutineReference(static_cast<TCompiler*>(compiler), reference,
                                                                library, TypeNone, handlerType, routine))
                                return false;
                            if (!AppendSizedCall(columns.get(), reference))
                                return false;
                        } else if (colon && !ExpectChar(compiler, '(')) {
                            return false;
                        } else if (edit && !CodeAppend(columns.get(), &one, 1)) {
                            // The edit variant writes a byte 1 for a column without a handler; the
                            // select variant has no such byte, and Load does not look for one
                            // there.
                            return false;
                        }
                        ++columnCount;
                    } while (AcceptChar(compiler, ','));
                    if (!ExpectChar(compiler, ']'))
                        return false;
                    continue;
                }
                if (!edit || stage > AtHandlers) {
                    ReportUnexpectedToken(compiler);
                    return false;
                }
                stage = Done;
                do {
                    // The declarations gather in handlers, while handlerCount goes into the code
                    // ahead of them so that Load knows how many to read.
                    if (!CompileHandlerDecl(static_cast<TCompiler*>(compiler), handlers, handlerCount, tableType))
                        return false;
                } while (AcceptChar(compiler, ','));
                if (!ExpectChar(compiler, ']'))
                    return false;
                continue;
            }
            // The type that decides where a value belongs is known only after compiling it, so its
            // code goes to a buffer of its own first.
            TOwnedCodeBuffer value = NewSideCodeBuffer();
            ValueType type = TypeNone;
            if (!value || !CompileExpression(compiler, value.get(), type))
                return false;
            TCodeBuffer* target = nullptr;
            if (stage == AtTable && IsTableType(type)) {
                hasTable = true;
                tableType = type;
                target = table.get();
                stage = AtTitle;
            } else if (stage <= AtTitle && type == TypeString) {
                hasTitle = true;
                target = title.get();
                stage = AtColumns;
            } else if (stage <= AtRow && type == TypeNumber) {
                hasRow = true;
                target = row.get();
                stage = AtLogicals;
            } else if (edit && stage <= AtLogicals && type == TypeLogical && logicalCount < MaxLogicals) {
                ++logicalCount;
                target = logicals.get();
                stage = logicalCount < MaxLogicals ? AtLogicals : AtHandlers;
            } else {
                ReportTypeSetMismatch(compiler, TypeBit(TypeNumber) | TypeBit(TypeLogical));
                return false;
            }
            if (!CodeAppendBuffer(value.get(), target))
                return false;
        }
        while (AcceptChar(compiler, ';')) {
            // Each pass adds one, so equality is enough here: options are counted as written, and
            // a text object counts once.
            if (optionCount == MaxOptions) {
                ReportCompileError(compiler, LoadResString(TextTooManyOptions));
                return false;
            }
            std::uint8_t kind = 0;
            ShortStr name;
            if (!ReadOptionHead(compiler, kind, name) || !CodeAppend(options.get(), &kind, 1))
                return false;
            if (kind == OptionAllLines) {
                ValueType type = TypeNone;
                if (!CompileExpression(compiler, options.get(), type))
                    return false;
                if (type != TypeTextLines) {
                    ReportTypeSetMismatch(compiler, TypeBit(TypeTextLines));
                    return false;
                }
            } else if (kind > 0) {
                if (!CompileExpressionOfType(compiler, options.get(), OptionWords[kind - 1].Type))
                    return false;
            } else {
                // A free value carries its name inline as a length byte and the characters, with
                // no expression to evaluate; its value's code follows.
                const std::uint8_t length = std::uint8_t(name.Length());
                ValueType type = TypeNone;
                if (!CodeAppend(options.get(), &length, 1) || !CodeAppend(options.get(), name.View().data(), length) ||
                    !CompileExpression(compiler, options.get(), type))
                    return false;
                if ((FreeValueTypes & TypeBit(type)) == 0) {
                    ReportTypeSetMismatch(compiler, FreeValueTypes);
                    return false;
                }
            }
            ++optionCount;
        }
        if (!ExpectChar(compiler, ')'))
            return false;
    }
    const std::uint8_t namedFlag = named ? 1 : 0;
    const std::uint16_t count = columnCount;
    const std::uint8_t keyFlag = key != 0 ? 1 : 0;
    // Writes the layout that Load expects: table, title, row, named flag, column count and column
    // code. Without an argument list this comes to three flags of 1, a named flag of 0 and a zero
    // count.
    bool ok = CodeAppend(code, hasTable ? &zero : &one, 1) && CodeAppendBuffer(table.get(), code) &&
              CodeAppend(code, hasTitle ? &zero : &one, 1) && CodeAppendBuffer(title.get(), code) &&
              CodeAppend(code, hasRow ? &zero : &one, 1) && CodeAppendBuffer(row.get(), code) &&
              CodeAppend(code, &namedFlag, 1) && CodeAppend(code, &count, 2) && CodeAppendBuffer(columns.get(), code);
    // Logicals and handlers are written for the edit variant alone, and Load reads them under the
    // same condition; the two sides must be changed together.
    if (ok && edit)
        ok = CodeAppend(code, &logicalCount, 1) && CodeAppendBuffer(logicals.get(), code);
    ok = ok && CodeAppend(code, &keyFlag, 1) && (keyFlag == 0 || CodeAppend(code, &key, 2));
    if (ok && edit)
        ok = CodeAppend(code, &handlerCount, 1) &&
             (handlers.empty() || CodeAppend(code, handlers.data(), std::int32_t(handlers.size())));
    return ok && CodeAppend(code, &optionCount, 1) && CodeAppendBuffer(options.get(), code);
}

namespace {

// Tells whether the code is new enough to contain an item; where it is not, the caller keeps the
// default and reads nothing. Without a version reader the code counts as current.
bool Since(TScriptContext* run, const char* version)
{
    return RunArgumentReaders.CodeVersionAtLeast == nullptr || RunArgumentReaders.CodeVersionAtLeast(run, version);
}

// An item whose inline byte says 1 when it was left out.
bool Given(TRunArguments& s, bool& given)
{
    std::uint8_t absent = 1;
    if (!s.CodeByte(absent))
        return false;
    // The stored flag says absent, so it is turned round here. The method's own result says
    // something else: whether the flag could be read at all.
    given = absent == 0;
    return true;
}

// Null means failure, so a count of 0 has to return some valid pointer: a free value with an empty
// name is no error. Counts above 0x7FFFFFFF would not fit the int parameter.
const std::uint8_t* Fetch(TScriptContext* run, std::uint32_t count)
{
    if (RunArgumentReaders.FetchCode == nullptr || count > 0x7FFFFFFF)
        return nullptr;
    return count == 0 ? reinterpret_cast<const std::uint8_t*>("") : RunArgumentReaders.FetchCode(run, int(count));
}

// A compiled call preceded by its 32-bit size; nullptr when the code is
// cut or the call is empty.
const std::uint8_t* FetchSizedCall(TScriptContext* run, std::uint32_t& length)
{
    const std::uint8_t* size = Fetch(run, 4);
    if (size == nullptr)
        return nullptr;
    // Low byte first, the inverse of AppendSizedCall: 44, 1, 0, 0 gives 300. The last byte is
    // widened to unsigned before its shift to keep it out of an int's sign bit.
    length = std::uint32_t(size[0] | size[1] << 8 | size[2] << 16 | std::uint32_t(size[3]) << 24);
    return length > 0 ? Fetch(run, length) : nullptr;
}

}  // namespace

// Reads the argument code strictly in the order CompileRecordListArgs wrote it; a byte left unread
// or read twice would shift everything behind it. Items that joined the format later are read when
// the code's version has them. Results gather in a TBuilt, and the block is filled at the end.
template <std::uint8_t Variant>
bool LoadRecordListArgs(TScriptContext* run, void* block)
{
    constexpr bool edit = Variant == RecordListEditVariant;
    TRunArguments s(run);
    TBuilt built;
    if (!built.Columns)
        return false;
    if (edit)
        built.Operations = EditDefaults;
    bool given = false;
    ValueBuffer value;
    ValueType type = TypeNone;
    // Read as a value of open type, because the table may be a work table or a script table;
    // IsTableType then rejects the rest.
    if (!Given(s, given) || (given && !s.AnyValue(value, type)))
        return false;
    if (given) {
        // Given but empty, or no table at all: nothing to show.
        if (!IsTableType(type) || value.Object() == nullptr) {
            ReportRuntimeError(run, LoadResString(TextNoTable));
            return false;
        }
        built.Table = value.Object();
        built.HasTable = true;
    }
    if (!Given(s, given) || (given && !s.Value(value, TypeString)))
        return false;
    if (given) {
        built.Title = value.Text;
        built.HasTitle = true;
    }
    if (!Given(s, given) || (given && !s.Value(value, TypeNumber)))
        return false;
    if (given)
        built.SetRow(value.Number());
    std::uint8_t named = 0;
    std::uint16_t count = 0;
    // Code before 1.015 has no named flag; named then stays 0 and the columns are read one by one.
    if ((Since(run, "1.015") && !s.CodeByte(named)) || !s.CodeWord(count))
        return false;
    if (named != 0) {
        ValueBuffer listName;
        if (!s.Value(listName, TypeString))
            return false;
        for (std::uint16_t i = 0; i < count; ++i) {
            // References of a named list: name, size and the compiled call.
            std::uint32_t length = 0;
            const std::uint8_t* call = nullptr;
            if (!s.Value(value, TypeString) || (call = FetchSizedCall(run, length)) == nullptr)
                return false;
            std::unique_ptr<TColumnHandler> handler(NewColumnHandler(run, std::string(), std::string(), TypeString, 0));
            if (handler == nullptr)
                return false;
            // The code holds no library or routine name, so the handler gets a name made from its
            // kind and its own copy of the call bytes.
            handler->Handler.Name = "_Handler_" + std::to_string(HandlerLoad);
            handler->Handler.CompiledCall.assign(call, call + length);
            if (!built.AddReference(run, value.Text, std::move(handler)))
                return false;
        }
        // The list is looked up when the built-in is called, so its columns are those it has at
        // that moment, not at compilation.
        if (!built.TakeFieldList(run, listName.Text))
            return false;
    }
    // For a named list the count stood for references, which have been read already, so the loop
    // must not run.
    for (std::uint16_t i = 0; named == 0 && i < count; ++i) {
        std::uint8_t readOnly = 0;
        if (Since(run, "1.002") && !s.CodeByte(readOnly))
            return false;
        ValueBuffer name;
        ShortStr caption;
        long double width = 0;
        if (!s.Value(name, TypeString) || !Given(s, given) || (given && !s.Value(value, TypeString)))
            return false;
        if (given)
            caption = value.Text;
        if (!Given(s, given) || (given && !s.Value(value, TypeNumber)))
            return false;
        if (given)
            width = value.Number();
        // Covers computed widths, which the compiler could not test. It comes before AddColumn,
        // which would store a larger width as none given.
        if (std::fabs(width) > 255) {
            ReportByteRangeError(run);
            return false;
        }
        if (edit) {
            std::uint8_t noHandler = 1;
            if (!s.CodeByte(noHandler))
                return false;
            if (noHandler == 0) {
                std::uint8_t attributes = 0;
                if (Since(run, "1.004") && !s.CodeByte(attributes))
                    return false;
                ValueBuffer attributeValue;
                ValueType attributeType = TypeString;
                // The attributes are evaluated before the call is fetched, since they stand in
                // front of it in the code.
                if (attributes != 0 && !s.AnyValue(attributeValue, attributeType))
                    return false;
                std::uint32_t length = 0;
                const std::uint8_t* call = FetchSizedCall(run, length);
                if (call == nullptr)
                    return false;
                bool unbound = false;
                const std::uint32_t flags = (AttributeTypes & TypeBit(attributeType)) != 0
                                                ? EditFlagsOf(attributeValue, attributeType, unbound)
                                                : 0;
                std::unique_ptr<TColumnHandler> handler(
                    NewColumnHandler(run, std::string(), std::string(), TypeString, flags));
                // The column comes first, as AttachHandler takes the last one. The unique_ptr
                // keeps the handler until release hands it over, so a failure here frees it.
                if (handler == nullptr || !built.AddColumn(name.Text, caption, width, readOnly != 0))
                    return false;
                handler->Handler.Name = "_Handler_" + std::to_string(HandlerLoad);
                handler->Handler.CompiledCall.assign(call, call + length);
                if (unbound)
                    handler->Handler.Kind = HandlerNone;
                built.AttachHandler(handler.release());
                continue;
            }
        }
        if (!built.AddColumn(name.Text, caption, width, readOnly != 0))
            return false;
    }
    if (edit) {
        std::uint8_t logicals = 0;
        // A larger count would reach operation bits beyond the four logicals, so it ends the load.
        if (!s.CodeByte(logicals) || logicals > MaxLogicals)
            return false;
        for (int i = 0; i < logicals; ++i) {
            if (!s.Value(value, TypeLogical))
                return false;
            built.SetLogical(i, value.Logical());
        }
    }
    if (Since(run, "1.003")) {
        std::uint8_t keyFlag = 0;
        std::uint16_t key = 0;
        if (!s.CodeByte(keyFlag) || (keyFlag != 0 && !s.CodeWord(key)))
            return false;
        // A number beyond the columns is ignored. For a named list the compiler writes no key, so
        // the one found by TakeFieldList stays.
        if (key != 0 && key <= built.Columns->Count) {
            built.Key = key;
            static_cast<TFieldInfo*>(built.Columns->ItemAt(key - 1))->Flags |= ColumnKey;
        }
    }
    if (edit && Since(run, "1.005")) {
        std::uint8_t handlers = 0;
        if (!s.CodeByte(handlers))
            return false;
        for (int i = 0; i < handlers; ++i) {
            std::uint8_t kind = 0;
            std::uint32_t length = 0;
            const std::uint8_t* call = nullptr;
            // A kind outside the range of list handlers ends the load, as does an empty call.
            if (!s.CodeByte(kind) || kind == HandlerNone || kind > HandlerCommand2 ||
                (call = FetchSizedCall(run, length)) == nullptr)
                return false;
            auto handler = std::make_unique<TListHandler>();
            handler->Kind = kind;
            handler->Name = std::to_string(kind);
            handler->Module = run;
            handler->CompiledCall.assign(call, call + length);
            built.Handlers->push_back(std::move(handler));
        }
    }
    if (Since(run, "1.013")) {
        std::uint8_t options = 0;
        if (!s.CodeByte(options) || options > MaxOptions)
            return false;
        for (int i = 0; i < options; ++i) {
            std::uint8_t kind = 0;
            ShortStr name;
            // Bounds the index into OptionWords further down: kinds 0 to 11 and 255 pass, 12 to
            // 254 do not.
            if (!s.CodeByte(kind) || (kind > std::size(OptionWords) && kind != OptionAllLines))
                return false;
            if (kind == OptionAllLines) {
                if (!s.AnyValue(value, type) || type != TypeTextLines || !built.AddFreeValue(run, kind, name, type, value))
                    return false;
                continue;
            }
            if (kind == 0) {
                std::uint8_t length = 0;
                // Fetch returns a valid pointer for an empty name, so null here means that the
                // code could not be read.
                const std::uint8_t* text = s.CodeByte(length) ? Fetch(run, length) : nullptr;
                if (text == nullptr)
                    return false;
                name = ShortStr(std::string_view(reinterpret_cast<const char*>(text), length));
                if (!s.AnyValue(value, type) || (FreeValueTypes & TypeBit(type)) == 0 ||
                    !built.AddFreeValue(run, kind, name, type, value))
                    return false;
                continue;
            }
            // The assignment inside the call sets type before AddOption receives it; name is still
            // empty for a word option.
            if (!s.Value(value, type = OptionWords[kind - 1].Type) || !built.AddOption(kind, name, type, value))
                return false;
        }
    }
    if (s.Failed())
        return false;
    built.Put(block, Variant);
    return true;
}

// Counterpart of Put: frees columns, options and list handlers, and leaves the borrowed table
// alone. The handler pointer is set to null after the delete, so a second call deletes nothing
// there.
void FreeRecordListArgs(void* block)
{
    const TBlock b(block, RecordListParamsSize);
    FreeItemListAt(block, RecordListParamsSize, RecordListColumnsAt);
    FreeItemListAt(block, RecordListParamsSize, RecordListOptionsAt);
    delete static_cast<TListHandlers*>(b.Pointer(RecordListHandlersAt));
    b.PutPointer(RecordListHandlersAt, nullptr);
}

// The template bodies are in this source file, so the instances that other units link against have
// to be generated here.
template bool ParseRecordListArgs<0>(TScriptContext*, void*);
template bool ParseRecordListArgs<1>(TScriptContext*, void*);
template bool CompileRecordListArgs<0>(TScriptContext*, TCodeBuffer*);
template bool CompileRecordListArgs<1>(TScriptContext*, TCodeBuffer*);
template bool LoadRecordListArgs<0>(TScriptContext*, void*);
template bool LoadRecordListArgs<1>(TScriptContext*, void*);
