// The constant and run-time argument sources of the argument forms.
#include "script/builtins/argument_source.h"

#include <cmath>
#include <limits>
#include <new>

#include "core/item_collection.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "script/builtins/text_lines_access.h"
#include "script/builtins/word_text.h"
#include "script/compiler/builtin_descriptors.h"
#include "script/compiler/constants.h"
#include "script/compiler/lexer.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_module.h"
#include "accounting/typed_value.h"

// Gives a built-in's argument handler its values from either of two places: constants read by the
// lexer from the source, or byte code read at run time through the hooks in RunArgumentReaders.
// The typed helpers seed a ValueBuffer with the caller's variable, call the virtual Value and copy
// the result back only on success. Punctuation is checked in the source but takes nothing from the
// byte code, where optional parts are found by inline bytes instead. Steps must therefore run in
// exactly the order in which the code was written, or later reads take the wrong bytes.
std::int32_t RoundToInt32(long double x)
{
    // NaN fails both range tests below and would reach the cast, whose result is then undefined.
    if (std::isnan(x))
        return 0;
    // Rounds by the current floating-point mode; under the default one halves go to the even
    // neighbour, so 2.5 gives 2 and 3.5 gives 4.
    const long double r = std::nearbyint(x);
    if (r >= 2147483647.0L)
        return std::numeric_limits<std::int32_t>::max();
    if (r <= -2147483648.0L)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

ShortStr ModuleFileWithExtension(TScriptContext* module, const char* extension)
{
    ShortStr source, name, file;
    GetModuleSourceFile(module, source);
    ExtractNamePart(source, name);
    ForceFileExt(name, ShortStr(extension), file);
    return file;
}

void TItemListFree::operator()(TItemCollection* list) const
{
    // The items go first, while the list can still reach them. unique_ptr never calls this with a
    // null pointer.
    list->FreeAllItems();
    DisposeObject(list);
}

// The result is null when the allocation fails, so callers must test it before use.
TOwnedItemList NewItemList() { return TOwnedItemList(new (std::nothrow) TItemCollection(5, 5)); }

void FreeItemListAt(void* block, std::size_t blockSize, std::size_t at)
{
    const TBlock b(block, blockSize);
    // The list is freed when this local goes out of scope, after the place has been cleared; a
    // second call finds null and frees nothing.
    TOwnedItemList list(static_cast<TItemCollection*>(b.Pointer(at)));
    b.PutPointer(at, nullptr);
}

ShortStr TBlock::Text(std::size_t offset) const
{
    ShortStr text;
    if (const std::uint8_t* p = At(offset, 1)) {
        // The stored length byte is cut to what the block still holds: with size 10, offset 4 and
        // a length byte of 20, only 5 characters are taken. At has already shown that offset + 1
        // fits, so the subtraction cannot wrap.
        const std::size_t length = std::min<std::size_t>(*p, size_ - offset - 1);
        text.Assign(std::string_view(reinterpret_cast<const char*>(p + 1), length));
    }
    return text;
}

bool TArgumentSource::Number(long double& x)
{
    ValueBuffer value;
    value.SetNumber(x);
    if (!Value(value, TypeNumber))
        return false;
    x = value.Number();
    return true;
}

bool TArgumentSource::Text(ShortStr& text)
{
    ValueBuffer value;
    value.Text = text;
    if (!Value(value, TypeString))
        return false;
    text = value.Text;
    return true;
}

bool TArgumentSource::Date(DayNumber& day)
{
    ValueBuffer value;
    value.SetDate(day);
    if (!Value(value, TypeDate))
        return false;
    day = value.Date();
    return true;
}

bool TArgumentSource::Logical(std::uint8_t& flag)
{
    ValueBuffer value;
    value.SetLogical(flag != 0);
    if (!Value(value, TypeLogical))
        return false;
    flag = value.Logical() ? 1 : 0;
    return true;
}

bool TArgumentSource::Integer(std::int32_t& n)
{
    // A long double holds every 32-bit integer exactly on the usual x87 format, so the entry value
    // passes through unchanged as the default.
    long double x = n;
    if (!Number(x))
        return false;
    n = RoundToInt32(x);
    return true;
}

bool TArgumentSource::Byte(std::uint8_t& b)
{
    long double x = b;
    // Without real values the range check is skipped and b keeps its entry value, since only the
    // type of the argument is known.
    return Number(x) && (!HasValues() || RealToByte(module_, b, x));
}

// ---- constants -------------------------------------------------------------

bool TConstantArguments::Open() { return ExpectChar(module_, '('); }
bool TConstantArguments::Next() { return ExpectChar(module_, ','); }
bool TConstantArguments::Close() { return ExpectChar(module_, ')'); }
bool TConstantArguments::OptionalOpen() { return AcceptChar(module_, '('); }
bool TConstantArguments::Expect(char c) { return ExpectChar(module_, c); }
bool TConstantArguments::OptionalMark(char c) { return AcceptChar(module_, c); }
bool TConstantArguments::EmptyParentheses() { return AcceptChar(module_, ')'); }

bool TConstantArguments::Value(ValueBuffer& value, ValueType type)
{
    ValueType found = type;
    if (!ReadConstantToken(module_, value, found))
        return false;
    // Two different string kinds count as a match; other types must be equal.
    if (found == type || (IsStringKind(found) && IsStringKind(type)))
        return true;
    ReportUnexpectedToken(module_);
    return false;
}

bool TConstantArguments::AnyValue(ValueBuffer& value, ValueType& type)
{
    type = TypeNone;
    return ReadConstantToken(module_, value, type);
}

bool TConstantArguments::MoreWithDefault() { return AcceptChar(module_, ','); }
bool TConstantArguments::MoreWithFlag(const char*) { return AcceptChar(module_, ','); }

TTypedValue* TConstantArguments::Variable(ValueType createType)
{
    ShortStr name;
    bool element = false;
    if (!ReadQualifiedName(module_, name, LongNameLimit, element)) {
        ReportRuntimeError(module_, LoadResString(TextIdentifierExpected));
        return nullptr;
    }
    TTypedValue* variable = RunArgumentReaders.ConstantVariable
                                ? RunArgumentReaders.ConstantVariable(module_, name, createType)
                                : nullptr;
    if (variable == nullptr)
        ReportRuntimeError(module_, LoadResString(TextUnknownName) + ": " + name.View());
    return variable;
}

bool TConstantArguments::Keyword(std::uint16_t first, std::uint16_t last, std::uint8_t& kind)
{
    // The kind is the keyword's place in the range, counted from 1: for ids 300 to 302, finding
    // 301 gives 2. Finding none is no error and leaves 0, so callers must look at kind and not at
    // the result. The range may span at most 255 ids to fit the byte.
    kind = 0;
    for (std::uint16_t id = first; id <= last; ++id)
        if (AcceptKeyword(module_, id)) {
            kind = std::uint8_t(id - first + 1);
            return true;
        }
    return true;
}

// ---- byte code -------------------------------------------------------------

bool TRunArguments::CodeByte(std::uint8_t& b)
{
    const std::uint8_t* p = RunArgumentReaders.FetchCode ? RunArgumentReaders.FetchCode(module_, 1) : nullptr;
    if (p == nullptr) {
        // Stays set for the life of the source, so a handler can check Failed() once at its end.
        failed_ = true;
        return false;
    }
    b = *p;
    return true;
}

bool TArgumentSource::CountedIntegers(std::vector<std::int32_t>& numbers)
{
    do {
        std::int32_t n = 0;
        if (!Integer(n))
            return false;
        numbers.push_back(n);
    } while (OptionalMark(','));
    // OptionalMark also answers false when its byte cannot be read; failed_ tells that from a
    // normal end of the list.
    return !failed_;
}

bool TRunArguments::CountedIntegers(std::vector<std::int32_t>& numbers)
{
    std::uint16_t low = 0, high = 0;
    if (!CodeWord(low) || !CodeWord(high))
        return false;
    // The low word comes first: words 2 and 1 make 2 + 65536 = 65538 numbers. A count of 0
    // succeeds and adds nothing.
    for (std::uint32_t count = low | (std::uint32_t(high) << 16); count > 0; --count) {
        std::int32_t n = 0;
        if (!Integer(n))
            return false;
        numbers.push_back(n);
    }
    return true;
}

bool TRunArguments::CodeWord(std::uint16_t& n)
{
    std::uint8_t low = 0, high = 0;
    if (!CodeByte(low) || !CodeByte(high))
        return false;
    n = std::uint16_t(low | (high << 8));
    return true;
}

bool TRunArguments::OptionalOpen()
{
    std::uint8_t b = 0;
    // False means either a zero byte or a failed read; only Failed() separates the two.
    return CodeByte(b) && b != 0;
}

bool TRunArguments::Value(ValueBuffer& value, ValueType type)
{
    return RunArgumentReaders.Fetch != nullptr && RunArgumentReaders.Fetch(module_, value, type);
}

bool TRunArguments::AnyValue(ValueBuffer& value, ValueType& type)
{
    type = TypeNone;
    return RunArgumentReaders.FetchAny != nullptr && RunArgumentReaders.FetchAny(module_, value, type);
}

bool TRunArguments::MoreWithFlag(const char* sinceVersion)
{
    // Older programs have no such byte, so nothing may be fetched here; a read would swallow the
    // start of the next argument.
    if (sinceVersion != nullptr && RunArgumentReaders.CodeVersionAtLeast != nullptr &&
        !RunArgumentReaders.CodeVersionAtLeast(module_, sinceVersion))
        return false;
    std::uint8_t b = 0;
    return CodeByte(b) && b != 0;
}

bool TRunArguments::MoreWithAbsenceByte()
{
    std::uint8_t b = 0;
    return CodeByte(b) && b == 0;
}

TTypedValue* TRunArguments::Variable(ValueType createType)
{
    return RunArgumentReaders.LoadVariable ? RunArgumentReaders.LoadVariable(module_, createType) : nullptr;
}

// The ids are not needed, because the byte code holds the kind itself.
bool TRunArguments::Keyword(std::uint16_t, std::uint16_t, std::uint8_t& kind) { return CodeByte(kind); }

bool TextArgument(TArgumentSource& source, std::string_view separator, char*& text)
{
    // Cleared first, so the caller can tell on every path whether there is a text to free. A
    // successful compile also leaves it null.
    text = nullptr;
    ValueBuffer value;
    ValueType type = TypeNone;
    if (!source.AnyValue(value, type))
        return false;
    // Compiled: the text is joined at run time, where an expression whose
    // type only the run knows (an element, a definition, "?" of two types)
    // is taken or refused by its value.
    if (!source.HasValues() && (IsStringKind(type) || type == TypeTextLines || type == TypeNone))
        return true;
    if (IsStringKind(type))
        text = NewPCharFromString(value.Text);
    else if (type == TypeTextLines) {
        text = TextLinesToCStr(value.Object(), separator);
        // An object that yields no text still gets an allocated one, because null is reported as
        // failure at the end.
        if (text == nullptr)
            text = CStrAlloc(1);
    } else {
        ReportTypeSetMismatch(source.Module(), TypeBit(TypeString) | TypeBit(TypeTextLines));
        return false;
    }
    return text != nullptr;
}
