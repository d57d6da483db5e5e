// The output built-in's prefixes and value, and the array reference of the
// element count.
#include "script/builtins/print_forms.h"

#include "core/res_text.h"
#include "script/builtins/argument_source.h"
#include "script/compiler/builtin_calls.h"
#include "script/compiler/builtin_descriptors.h"
#include "script/compiler/code_buffer.h"
#include "script/compiler/constants.h"
#include "script/compiler/lexer.h"
#include "script/runtime/direct_execution.h"
#include "script/runtime/script_messages.h"

namespace {

constexpr std::uint16_t PrintSize = 516, ElementCountSize = 4;

// Without a version reader the newest layout is assumed, so all the fields are expected in the
// code.
bool VersionAtLeast(TScriptContext* run, const char* version)
{
    return RunArgumentReaders.CodeVersionAtLeast == nullptr || RunArgumentReaders.CodeVersionAtLeast(run, version);
}

// "<" (log), "<<" (log and diagnostic file), then "[" file "]" after them,
// ">" (pane): the flags; the file name's text goes through readFile.
template <typename ReadFile>
bool PrintPrefixes(TScriptContext* module, std::uint16_t& flags, ReadFile readFile)
{
    // A file name is accepted only after "<", and ">" only after both, so the order of the
    // prefixes is fixed. On false, flags may be partly set and must not be used.
    flags = 0;
    if (AcceptChar(module, '<')) {
        flags |= PrintToLog;
        if (AcceptChar(module, '<'))
            flags |= PrintToDiagnostics;
        if (AcceptChar(module, '[')) {
            flags |= PrintFileGiven;
            if (!readFile() || !ExpectChar(module, ']'))
                return false;
        }
    }
    if (AcceptChar(module, '>'))
        flags |= PrintToPane;
    return true;
}

// Low byte first, to fit the 16-bit field at offset 0: flags 0x17 are stored as 17 00.
void PutFlags(const TBlock& b, std::uint16_t flags)
{
    b.PutByte(0, std::uint8_t(flags & 0xFF));
    b.PutByte(1, std::uint8_t(flags >> 8));
}

}  // namespace

// "(" prefixes [ "^" ] ( "&" array | value ) ")".
bool CompilePrintArgs(TScriptContext* compiler, TCodeBuffer* code)
{
    // The file name is compiled into a side buffer because the flags word has to precede it in the
    // code, yet "^", which comes after the name, can still change the flags.
    TOwnedCodeBuffer file = NewSideCodeBuffer();
    std::uint16_t flags = 0;
    if (!file || !ExpectChar(compiler, '(') ||
        !PrintPrefixes(compiler, flags, [&] { return CompileExpressionOfType(compiler, file.get(), TypeString); }))
        return false;
    if (AcceptChar(compiler, '^'))
        flags |= PrintDetailed;
    const std::uint8_t elements = AcceptChar(compiler, '&') ? 1 : 0;
    // LoadPrintArgs reads in this same order: flags, file name if flagged, elements byte, then the
    // value or array reference. For <[name]>^ the flags are 0x01 + 0x04 + 0x02 + 0x10 = 0x17.
    if (!CodeAppend(code, &flags, 2) || ((flags & PrintFileGiven) != 0 && !CodeAppendBuffer(file.get(), code)) ||
        !CodeAppend(code, &elements, 1))
        return false;
    ValueType type = TypeNone;
    if (elements != 0 ? !CompileArrayReference(compiler, code) : !CompileExpression(compiler, code, type))
        return false;
    return ExpectChar(compiler, ')');
}

// The same with constants; an array reference needs a compiled program.
bool ParsePrintArgs(TScriptContext* module, void* block)
{
    const TBlock b(block, PrintSize);
    ShortStr file;
    std::uint16_t flags = 0;
    if (!ExpectChar(module, '(') || !PrintPrefixes(module, flags, [&] {
            ValueBuffer value;
            if (!ExpectToken(module, value, TypeString))
                return false;
            file = value.Text;
            return true;
        }))
        return false;
    if (AcceptChar(module, '&')) {
        ReportCompileError(module, LoadResString(TextArrayLoopNotDirect));
        return false;
    }
    if (AcceptChar(module, '^'))
        flags |= PrintDetailed;
    ValueBuffer value;
    ValueType type = TypeNone;
    if (!ReadConstantToken(module, value, type) || !ExpectChar(module, ')'))
        return false;
    // The block is written only once the closing bracket has been read, so a failed parse leaves
    // it untouched.
    PutFlags(b, flags);
    b.PutText(2, file);
    b.PutByte(259, type);
    b.PutValue(260, value);
    return true;
}

// Programs before 1.017 have no flags, before 1.013 no "&" byte.
bool LoadPrintArgs(TScriptContext* run, void* block)
{
    // Fields that an older program lacks must not be read, or the following bytes would be taken
    // for them. Before 1.017 the flags stay 0 and the file name empty; before 1.013 a plain value
    // follows.
    TRunArguments s(run);
    const TBlock b(block, PrintSize);
    std::uint16_t flags = 0;
    ShortStr file;
    if (VersionAtLeast(run, "1.017")) {
        if (!s.CodeWord(flags) || ((flags & PrintFileGiven) != 0 && !s.Text(file)))
            return false;
    }
    std::uint8_t elements = 0;
    if (VersionAtLeast(run, "1.013") && !s.CodeByte(elements))
        return false;
    PutFlags(b, flags);
    b.PutText(2, file);
    // Value and type stay unset here: the body has to test the byte at 258 before it uses them,
    // and must read the reference itself to move past it.
    if (elements != 0) {
        b.PutByte(258, 1);  // the array reference stays in the code
        return true;
    }
    ValueBuffer value;
    ValueType type = TypeNone;
    if (!s.AnyValue(value, type))
        return false;
    b.PutByte(259, type);
    b.PutValue(260, value);
    return true;
}

// "(" array ")".
bool CompileElementCountArgs(TScriptContext* compiler, TCodeBuffer* code)
{
    // Only the reference goes into the code, with no flags or type before it.
    return ExpectChar(compiler, '(') && CompileArrayReference(compiler, code) && ExpectChar(compiler, ')');
}

// Run from constants alone there is no compiled array to refer to, so this form fails with a
// message before reading its arguments.
bool ParseElementCountArgs(TScriptContext* module, void*)
{
    ReportCompileError(module, LoadResString(TextElementCountNotCompiled));
    return false;
}

// Consumes nothing from the code: the position must still stand at the array reference when the
// body starts.
bool LoadElementCountArgs(TScriptContext*, void* block)
{
    TBlock(block, ElementCountSize).PutInt(0, 0);
    return true;
}
