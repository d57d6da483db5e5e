// One description of an argument list serves both ways a built-in gets its
// arguments: read as constants from the source while compiling (constant
// expressions, direct execution) and loaded from the byte code at run
// time. A form's handler is written once against TArgumentSource; the two
// sources below turn its steps into lexer calls or interpreter reads.
//
// The parameter block is filled through TBlock, which checks every field
// against the block's size.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/short_str.h"
#include "script/runtime/value_types.h"

class TItemCollection;
class TScriptContext;
class TTypedValue;

class TArgumentSource {
public:
    explicit TArgumentSource(TScriptContext* module) : module_(module) {}
    virtual ~TArgumentSource() = default;
    TScriptContext* Module() const { return module_; }
    virtual bool AtRunTime() const = 0;
    // Whether values read are real: false while compiling a call, where only
    // their types are known.
    virtual bool HasValues() const { return true; }
    // While compiling: a "," was missing where a default stands in, so the
    // next value is the form's default, not the source's.
    virtual bool DefaultPending() const { return false; }
    // Set when an inline byte could not be read: the byte code is broken.
    bool Failed() const { return failed_; }

    // "(", "," and ")" of the source; nothing at run time.
    virtual bool Open() = 0;
    virtual bool Next() = 0;
    virtual bool Close() = 0;
    // An optional opening "(": constants look at the source, the byte code
    // holds an inline byte.
    virtual bool OptionalOpen() = 0;
    // An optional "(...)" that the compiler replaces by a default when it is
    // left out: at run time the argument always follows.
    virtual bool OptionalOpenWithDefault() = 0;
    // The next value, of exactly that type.
    virtual bool Value(ValueBuffer& value, ValueType type) = 0;
    virtual bool AnyValue(ValueBuffer& value, ValueType& type) = 0;
    // An optional argument whose absence the compiler fills with a default
    // expression: at run time it always follows; in constants a "," says so.
    virtual bool MoreWithDefault() = 0;
    // An optional argument marked by an inline byte in the byte code (read
    // only from programs of at least that version; nullptr: always); in
    // constants a "," says so.
    virtual bool MoreWithFlag(const char* sinceVersion) = 0;
    // The same with the inline byte the other way round: 1 says that the
    // argument was left out.
    virtual bool MoreWithAbsenceByte() = 0;
    // A punctuation character of the source; nothing at run time.
    virtual bool Expect(char c) = 0;
    // An optional character that opens a part, recorded by an inline byte.
    virtual bool OptionalMark(char c) = 0;
    // A ")" right after an optional "(": the argument is left out. True when
    // the form reads nothing more (constants); a compile puts the default in
    // the argument's place and answers false, as the run reads it.
    virtual bool EmptyParentheses() { return false; }
    // A choice the form made from the source: written as an inline byte
    // when compiling, read back at run time, left as it is in constants.
    virtual bool CodeChoice(std::uint8_t& choice) = 0;
    // A variable passed by reference; nullptr after a reported error.
    virtual TTypedValue* Variable(ValueType createType) = 0;
    // One of the keyword ids first..last (kinds 1..n); 0 when none is there.
    virtual bool Keyword(std::uint16_t first, std::uint16_t last, std::uint8_t& kind) = 0;
    // One or more numbers separated by ",", each rounded to a 32-bit
    // integer; the byte code holds their 32-bit count and then the numbers.
    virtual bool CountedIntegers(std::vector<std::int32_t>& numbers);

    // Typed helpers over Value; what the variable holds on entry is the
    // default a compile writes for an argument left out.
    bool Number(long double& x);
    bool Text(ShortStr& text);
    bool Date(DayNumber& day);
    bool Logical(std::uint8_t& flag);
    // A number rounded to a 32-bit integer.
    bool Integer(std::int32_t& n);
    // A number taken as a byte (0 to 255), else the range error.
    bool Byte(std::uint8_t& b);

protected:
    TScriptContext* module_;
    bool failed_ = false;
};

class TConstantArguments : public TArgumentSource {
public:
    using TArgumentSource::TArgumentSource;
    bool AtRunTime() const override { return false; }
    bool Open() override;
    bool Next() override;
    bool Close() override;
    bool OptionalOpen() override;
    bool OptionalOpenWithDefault() override { return OptionalOpen(); }
    bool Value(ValueBuffer& value, ValueType type) override;
    bool AnyValue(ValueBuffer& value, ValueType& type) override;
    bool MoreWithDefault() override;
    bool MoreWithFlag(const char* sinceVersion) override;
    bool MoreWithAbsenceByte() override { return MoreWithFlag(nullptr); }
    bool Expect(char c) override;
    bool OptionalMark(char c) override;
    bool EmptyParentheses() override;
    bool CodeChoice(std::uint8_t&) override { return true; }
    TTypedValue* Variable(ValueType createType) override;
    bool Keyword(std::uint16_t first, std::uint16_t last, std::uint8_t& kind) override;
};

class TRunArguments : public TArgumentSource {
public:
    using TArgumentSource::TArgumentSource;
    bool AtRunTime() const override { return true; }
    bool Open() override { return true; }
    bool Next() override { return true; }
    bool Close() override { return true; }
    bool OptionalOpen() override;
    bool OptionalOpenWithDefault() override { return true; }
    bool Value(ValueBuffer& value, ValueType type) override;
    bool AnyValue(ValueBuffer& value, ValueType& type) override;
    bool MoreWithDefault() override { return true; }
    bool MoreWithFlag(const char* sinceVersion) override;
    bool MoreWithAbsenceByte() override;
    bool Expect(char) override { return true; }
    bool OptionalMark(char) override { return OptionalOpen(); }
    bool CodeChoice(std::uint8_t& choice) override { return CodeByte(choice); }
    TTypedValue* Variable(ValueType createType) override;
    bool Keyword(std::uint16_t first, std::uint16_t last, std::uint8_t& kind) override;
    bool CountedIntegers(std::vector<std::int32_t>& numbers) override;
    bool CodeByte(std::uint8_t& b);
    // A 16-bit inline count, low byte first.
    bool CodeWord(std::uint16_t& n);
};

// A bounds-checked view of a parameter block.
class TBlock {
public:
    TBlock(void* block, std::size_t size) : bytes_(static_cast<std::uint8_t*>(block)), size_(size) {}
    std::uint8_t* At(std::size_t offset, std::size_t width) const
    {
        return bytes_ != nullptr && offset + width <= size_ ? bytes_ + offset : nullptr;
    }
    void PutNumber(std::size_t offset, long double x) const { Put(offset, &x, 10); }
    long double Number(std::size_t offset) const { long double x = 0; Get(offset, &x, 10); return x; }
    void PutText(std::size_t offset, const ShortStr& text) const { Put(offset, text.Raw(), std::size_t(text.Length()) + 1); }
    ShortStr Text(std::size_t offset) const;
    void PutByte(std::size_t offset, std::uint8_t b) const { Put(offset, &b, 1); }
    std::uint8_t Byte(std::size_t offset) const { std::uint8_t b = 0; Get(offset, &b, 1); return b; }
    void PutInt(std::size_t offset, std::int32_t n) const { Put(offset, &n, 4); }
    std::int32_t Int(std::size_t offset) const { std::int32_t n = 0; Get(offset, &n, 4); return n; }
    void PutDate(std::size_t offset, DayNumber d) const { Put(offset, &d, 2); }
    DayNumber Date(std::size_t offset) const { DayNumber d = 0; Get(offset, &d, 2); return d; }
    void PutPointer(std::size_t offset, const void* p) const { Put(offset, &p, sizeof p); }
    void* Pointer(std::size_t offset) const { void* p = nullptr; Get(offset, &p, sizeof p); return p; }
    // The 256-byte place of a value.
    void PutValue(std::size_t offset, const ValueBuffer& value) const { Put(offset, value.Raw, 256); }
    void GetValue(std::size_t offset, ValueBuffer& value) const { Get(offset, value.Raw, 256); }

private:
    void Put(std::size_t offset, const void* data, std::size_t width) const
    {
        if (std::uint8_t* p = At(offset, width))
            std::memcpy(p, data, width);
    }
    void Get(std::size_t offset, void* data, std::size_t width) const
    {
        if (const std::uint8_t* p = At(offset, width))
            std::memcpy(data, p, width);
    }
    std::uint8_t* bytes_;
    std::size_t size_;
};

// Lists in the code are counted by 16 bits: more items cannot be written.
constexpr int MaxListItems = 65535;

// A list a parameter block owns: disposing it frees its items.
struct TItemListFree {
    void operator()(TItemCollection* list) const;
};
using TOwnedItemList = std::unique_ptr<TItemCollection, TItemListFree>;
// A new empty list; none when memory is short.
TOwnedItemList NewItemList();
// Frees the list a block holds at the offset and clears the place.
void FreeItemListAt(void* block, std::size_t blockSize, std::size_t at);

// The name part of the module's source file with another extension: the
// file a form takes when its name is left out.
ShortStr ModuleFileWithExtension(TScriptContext* module, const char* extension);

// Rounds to a 32-bit integer, saturating at the ends.
std::int32_t RoundToInt32(long double x);

// The text argument: a string, or a text-lines object whose non-empty lines
// are joined with the separator, as a new heap text (CStrFree) the block
// owns; any other type is the type-mismatch error for {string, text lines}.
bool TextArgument(TArgumentSource& source, std::string_view separator, char*& text);
