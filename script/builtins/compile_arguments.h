// The third way through an argument form's handler: compiling a call. Each
// step reads the argument from the source and appends exactly the operands
// that TRunArguments reads back at run time: one complete expression per
// value, the inline bytes of optional parts and keywords, a variable
// reference for a variable. Values are not known here; a handler asks
// HasValues() before it looks at one.
#pragma once

#include "script/builtins/argument_source.h"
#include "script/compiler/code_buffer.h"
#include "script/compiler/lexer.h"

// One or more items separated by ",", each compiled by item (compiler, side
// buffer) -> bool, written as their 16-bit count followed by the items.
template <class Item>
bool CompileCountedItems(TScriptContext* compiler, TCodeBuffer* code, Item item)
{
    TOwnedCodeBuffer items = NewSideCodeBuffer();
    if (!items)
        return false;
    std::uint16_t count = 0;
    do {
        if (count == MaxListItems) {
            ReportUnexpectedToken(compiler);
            return false;
        }
        if (!item(compiler, items.get()))
            return false;
        ++count;
    } while (AcceptChar(compiler, ','));
    return CodeAppend(code, &count, 2) && CodeAppendBuffer(items.get(), code);
}

class TCompileArguments : public TArgumentSource {
public:
    TCompileArguments(TScriptContext* compiler, TCodeBuffer* code) : TArgumentSource(compiler), code_(code) {}
    ~TCompileArguments() override;
    TCompileArguments(const TCompileArguments&) = delete;
    TCompileArguments& operator=(const TCompileArguments&) = delete;

    bool AtRunTime() const override { return false; }
    bool HasValues() const override { return false; }
    bool DefaultPending() const override { return defaultPending_; }
    bool Open() override;
    bool Next() override;
    bool Close() override;
    bool OptionalOpen() override;
    bool OptionalOpenWithDefault() override;
    // The value's buffer comes in holding the form's default, emitted as a
    // constant when the argument was left out.
    bool Value(ValueBuffer& value, ValueType type) override;
    // Type receives the expression's type as the compiler knows it.
    bool AnyValue(ValueBuffer& value, ValueType& type) override;
    bool MoreWithDefault() override;
    bool MoreWithFlag(const char* sinceVersion) override;
    bool MoreWithAbsenceByte() override;
    bool Expect(char c) override;
    bool OptionalMark(char c) override;
    bool EmptyParentheses() override;
    bool CodeChoice(std::uint8_t& choice) override { return InlineByte(choice); }
    // A stand-in variable: the real one exists only at run time.
    TTypedValue* Variable(ValueType createType) override;
    bool Keyword(std::uint16_t first, std::uint16_t last, std::uint8_t& kind) override;
    bool CountedIntegers(std::vector<std::int32_t>& numbers) override;

private:
    bool InlineByte(std::uint8_t b);

    TCodeBuffer* code_;
    bool defaultPending_ = false;
    bool openLeftOut_ = false;
    TTypedValue* standIn_ = nullptr;
};
