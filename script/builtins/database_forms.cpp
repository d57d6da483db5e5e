// Argument forms of the script table built-ins.
#include "script/builtins/database_forms.h"

#include "core/res_text.h"
#include "script/builtins/argument_source.h"
#include "script/compiler/builtin_calls.h"
#include "script/compiler/code_buffer.h"
#include "script/compiler/constants.h"
#include "script/compiler/lexer.h"
#include "script/compiler/script_library.h"

namespace {

constexpr std::uint16_t OpenTableSize = 513, AddFieldSize = 259;

// A driver word right at the lexer position (no word boundary asked).
std::uint8_t AcceptDriverWord(TScriptContext* module)
{
    if (AcceptSymbol(module, LoadResString(TextDriverDbase).View()))
        return 0;
    if (AcceptSymbol(module, LoadResString(TextDriverParadox).View()))
        return 1;
    return DriverByExtension;
}

bool HasWidth(ValueType type) { return type == TypeNumber || type == TypeString; }

bool EmitEmptyText(TScriptContext* compiler, TCodeBuffer* code)
{
    ValueBuffer empty;
    return EmitConstant(compiler, code, empty, TypeString);
}

}  // namespace

// "(" table [ "," driver word ] [ "," index ] ")": a "," not followed by a
// driver word introduces the index name.
bool CompileOpenTableArgs(TScriptContext* compiler, TCodeBuffer* code)
{
    if (!ExpectChar(compiler, '(') || !CompileExpressionOfType(compiler, code, TypeString))
        return false;
    std::uint8_t driver = DriverByExtension;
    bool index = false;
    if (AcceptChar(compiler, ',')) {
        driver = AcceptDriverWord(compiler);
        index = driver == DriverByExtension || AcceptChar(compiler, ',');
    }
    if (!CodeAppend(code, &driver, 1))
        return false;
    if (index ? !CompileExpressionOfType(compiler, code, TypeString) : !EmitEmptyText(compiler, code))
        return false;
    return ExpectChar(compiler, ')');
}

bool ParseOpenTableArgs(TScriptContext* module, void* block)
{
    const TBlock b(block, OpenTableSize);
    ValueBuffer value;
    if (!ExpectChar(module, '(') || !ExpectToken(module, value, TypeString))
        return false;
    b.PutText(0, value.Text);
    std::uint8_t driver = DriverByExtension;
    if (AcceptChar(module, ',')) {
        driver = AcceptDriverWord(module);
        if (driver == DriverByExtension || AcceptChar(module, ',')) {
            if (!ExpectToken(module, value, TypeString))
                return false;
            b.PutText(256, value.Text);
        }
    }
    b.PutByte(512, driver);
    return ExpectChar(module, ')');
}

bool LoadOpenTableArgs(TScriptContext* run, void* block)
{
    TRunArguments s(run);
    const TBlock b(block, OpenTableSize);
    ShortStr table, index;
    std::uint8_t driver = 0;
    if (!s.Text(table) || !s.CodeByte(driver) || !s.Text(index) || s.Failed() || driver > DriverByExtension)
        return false;
    b.PutText(0, table);
    b.PutText(256, index);
    b.PutByte(512, driver);
    return true;
}

// "(" field "," type word [ "," width [ "," decimals ] ] ")": numbers and
// strings need the width, numbers may give decimals; the type byte follows
// the name in the code.
bool CompileAddFieldArgs(TScriptContext* compiler, TCodeBuffer* code)
{
    if (!ExpectChar(compiler, '(') || !CompileExpressionOfType(compiler, code, TypeString) ||
        !ExpectChar(compiler, ','))
        return false;
    ValueType type = TypeNone;
    if (!ReadTypeKeyword(compiler, type)) {
        ReportUnexpectedToken(compiler);
        return false;
    }
    const std::uint8_t typeByte = type;
    if (!CodeAppend(code, &typeByte, 1))
        return false;
    if (HasWidth(type)) {
        if (!ExpectChar(compiler, ',') || !CompileExpressionOfType(compiler, code, TypeNumber))
            return false;
        if (type == TypeNumber) {
            ValueBuffer notGiven;
            notGiven.SetNumber(FieldSizeNotGiven);
            if (AcceptChar(compiler, ',') ? !CompileExpressionOfType(compiler, code, TypeNumber)
                                          : !EmitConstant(compiler, code, notGiven, TypeNumber))
                return false;
        }
    }
    return ExpectChar(compiler, ')');
}

bool ParseAddFieldArgs(TScriptContext* module, void* block)
{
    const TBlock b(block, AddFieldSize);
    ValueBuffer value;
    if (!ExpectChar(module, '(') || !ExpectToken(module, value, TypeString) || !ExpectChar(module, ','))
        return false;
    b.PutText(0, value.Text);
    ValueType type = TypeNone;
    if (!ReadTypeKeyword(module, type)) {
        ReportUnexpectedToken(module);
        return false;
    }
    std::uint8_t width = FieldSizeNotGiven, decimals = FieldSizeNotGiven;
    if (HasWidth(type)) {
        if (!ExpectChar(module, ',') || !ExpectToken(module, value, TypeNumber) ||
            !RealToByte(module, width, value.Number()))
            return false;
        if (type == TypeNumber && AcceptChar(module, ',') &&
            (!ExpectToken(module, value, TypeNumber) || !RealToByte(module, decimals, value.Number())))
            return false;
    }
    b.PutByte(256, type);
    b.PutByte(257, width);
    b.PutByte(258, decimals);
    return ExpectChar(module, ')');
}

bool LoadAddFieldArgs(TScriptContext* run, void* block)
{
    TRunArguments s(run);
    const TBlock b(block, AddFieldSize);
    ShortStr name;
    std::uint8_t type = 0;
    if (!s.Text(name) || !s.CodeByte(type))
        return false;
    std::uint8_t width = FieldSizeNotGiven, decimals = FieldSizeNotGiven;
    if (HasWidth(type) && !s.Byte(width))
        return false;
    if (type == TypeNumber && !s.Byte(decimals))
        return false;
    b.PutText(0, name);
    b.PutByte(256, type);
    b.PutByte(257, width);
    b.PutByte(258, decimals);
    return !s.Failed();
}
