// The arguments of a request to an external module.
#include "script/builtins/module_request_forms.h"

#include <memory>
#include <new>

#include "core/res_text.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/compile_arguments.h"
#include "script/builtins/module_data.h"
#include "script/compiler/builtin_calls.h"
#include "script/compiler/code_buffer.h"
#include "script/compiler/lexer.h"
#include "script/runtime/script_messages.h"

namespace {

// The name takes bytes 0 to 255 and the request pointer the four after it, so 256 + 4 = 260. Both
// constants and the block layout in the header must change together.
constexpr std::uint16_t ModuleRequestSize = 260;
constexpr std::size_t RequestAt = 256;

// The request keywords (texts 17457 to 17466) in order, with their kinds.
constexpr std::uint16_t FirstRequestWord = 17457;
// The order follows the keyword text ids, not the kind values: text 17462 stands for RequestRead,
// 8, and text 17463 for RequestRefresh, 7. Sorting this table by kind would give keywords the
// wrong requests.
constexpr std::uint32_t RequestKinds[] = {RequestOpen,    RequestClose,  RequestRun,     RequestCommand, RequestWrite,
                                          RequestRead,    RequestRefresh, RequestState,  RequestPointer, RequestNumber};
// Worked out from the table's length, 17457 + 10 - 1 = 17466, so a keyword added at the end of the
// table needs the next text id.
constexpr std::uint16_t LastRequestWord = FirstRequestWord + std::size(RequestKinds) - 1;

// Checks a kind that comes from compiled code rather than from a keyword. The value 3, for one, is
// in no table entry and is refused.
bool KnownKind(std::uint32_t kind)
{
    for (std::uint32_t known : RequestKinds)
        if (known == kind)
            return true;
    return false;
}

// The keyword at the lexer position as a request kind; 0 when none is.
std::uint32_t RequestWord(TScriptContext* module)
{
    // The first keyword accepted ends the search, and its distance from the first id picks the
    // kind: 17461 is 4 further on and gives RequestWrite.
    for (std::uint16_t id = FirstRequestWord; id <= LastRequestWord; ++id)
        if (AcceptKeyword(module, id))
            return RequestKinds[id - FirstRequestWord];
    return 0;
}

// The slot borrows the script's variable and must not free it. A null answer fails the request.
bool VariableAt(TArgumentSource& s, TModuleRequest& r, int slot, ValueType type)
{
    r.Variables[slot] = s.Variable(type);
    return r.Variables[slot] != nullptr;
}

// A number given from 1, kept from 0.
bool IndexArgument(TArgumentSource& s, TModuleRequest& r)
{
    std::int32_t index = 0;
    if (!s.Integer(index))
        return false;
    // Set only after a successful read, so a failed one leaves the -1 that the request starts
    // with.
    r.Index = index - 1;
    return true;
}

bool ItemArgument(TArgumentSource& s, TModuleRequest& r)
{
    if (!s.Text(r.Item))
        return false;
    r.HasItem = !r.Item.View().empty();
    return true;
}

// "[" number { "," number } "]": in the code their 32-bit count and the
// numbers; constants hold at most ConstantSubscriptLimit of them.
bool SubscriptsArgument(TArgumentSource& s, TModuleRequest& r)
{
    if (!s.Expect('[') || !s.CountedIntegers(r.Subscripts))
        return false;
    // Only a source that is not at run time yet already holds values is limited, so a 17th number
    // is an error here, while compiling and running let it pass.
    if (!s.AtRunTime() && s.HasValues() && r.Subscripts.size() > std::size_t(ConstantSubscriptLimit)) {
        ReportCompileError(s.Module(), ShortStr(TextTooManySubscripts));
        return false;
    }
    return !s.Failed() && s.Expect(']');
}

// [ "," index [ "," item [ "," subscripts ] ] ].
bool OptionalTail(TArgumentSource& s, TModuleRequest& r)
{
    // MoreWithFlag answers false both when nothing follows and when the source has failed. Failed
    // tells the two apart, so a missing tail succeeds and a broken one does not. As the steps are
    // nested, an item needs an index before it and subscripts need an item.
    if (!s.MoreWithFlag(nullptr))
        return !s.Failed();
    if (!IndexArgument(s, r))
        return false;
    if (!s.MoreWithFlag(nullptr))
        return !s.Failed();
    if (!ItemArgument(s, r))
        return false;
    if (!s.MoreWithFlag(nullptr))
        return !s.Failed();
    return SubscriptsArgument(s, r);
}

// The request's own arguments after its keyword, each after a ",".
bool RequestArguments(TArgumentSource& s, TModuleRequest& r)
{
    // Compiling, constant parsing and loading at run time all walk through this switch with their
    // own argument source. The order of calls in a case is therefore also the order of the values
    // in compiled code: a changed case no longer fits code compiled before the change.
    switch (r.Kind) {
    // The text is optional; without it the request succeeds unless the source has failed.
    case RequestOpen: return !s.MoreWithFlag(nullptr) ? !s.Failed() : s.Text(r.Text);
    case RequestClose:
    case RequestRun:
    case RequestRefresh: return true;
    case RequestCommand: return s.Next() && s.Text(r.Text);
    case RequestWrite:
        return s.Next() && s.AnyValue(r.Value, r.Type) && s.Next() && s.Text(r.DataType) && s.Next() &&
               s.Text(r.Target) && OptionalTail(s, r);
    case RequestRead:
        return s.Next() && VariableAt(s, r, 0, TypeNone) && s.Next() && s.Text(r.DataType) && s.Next() &&
               s.Text(r.Target) && OptionalTail(s, r);
    case RequestState:
        return s.Next() && VariableAt(s, r, 0, TypeString) && s.Next() && VariableAt(s, r, 1, TypeNumber);
    case RequestPointer:
        return s.Next() && VariableAt(s, r, 0, TypeString) && s.Next() && IndexArgument(s, r) && s.Next() &&
               s.Text(r.DataType) && s.Next() && ItemArgument(s, r) && s.Next() && s.Number(r.Number);
    case RequestNumber:
        return s.Next() && VariableAt(s, r, 0, TypeNumber) && s.Next() && s.Text(r.DataType) && s.Next() &&
               ItemArgument(s, r) && s.Next() && s.Number(r.Number);
    default: return false;
    }
}

// Data type and target names are checked when the arguments are read, not
// when they are compiled.
bool NamesKnown(TScriptContext* context, const TModuleRequest& r)
{
    // The codes found are dropped: the calls are made for the check and its error. The data type
    // comes first, so a wrong target is not looked at when the data type is already wrong.
    std::int32_t code = 0;
    switch (r.Kind) {
    case RequestWrite:
    case RequestRead: return ExpectDataType(context, r.DataType, code) && ExpectTarget(context, r.Target, code);
    case RequestPointer:
    case RequestNumber: return ExpectDataType(context, r.DataType, code);
    default: return true;
    }
}

// Takes the request over for the block, which owns it until FreeModuleRequestArgs. The constant
// true lets the call stand last in a chain of checks.
bool PutRequest(void* block, const ShortStr& name, std::unique_ptr<TModuleRequest> request)
{
    const TBlock b(block, ModuleRequestSize);
    b.PutText(0, name);
    b.PutPointer(RequestAt, request.release());
    return true;
}

}  // namespace

// "(" module "," request keyword { "," argument } ")".
bool CompileModuleRequestArgs(TScriptContext* compiler, TCodeBuffer* code)
{
    if (!ExpectChar(compiler, '(') || !CompileExpressionOfType(compiler, code, TypeString) ||
        !ExpectChar(compiler, ','))
        return false;
    // A scratch object that gives RequestArguments somewhere to write. What lasts is the code
    // appended, and the object goes when the function returns.
    TModuleRequest request;
    request.Kind = RequestWord(compiler);
    if (request.Kind == 0) {
        ReportCompileError(compiler, ShortStr(TextInvalidRequest));
        return false;
    }
    TCompileArguments s(compiler, code);
    // The kind goes in before the arguments because the loader needs it to know which arguments
    // follow.
    return CodeAppend(code, &request.Kind, 4) && RequestArguments(s, request) && !s.Failed() &&
           ExpectChar(compiler, ')');
}

bool ParseModuleRequestArgs(TScriptContext* module, void* block)
{
    TConstantArguments s(module);
    ShortStr name;
    if (!s.Open() || !s.Text(name) || !s.Next())
        return false;
    std::unique_ptr<TModuleRequest> request(new (std::nothrow) TModuleRequest);
    if (!request)
        return false;
    // The keyword is read straight from the lexer, which stands on it once Next has passed the
    // comma.
    request->Kind = RequestWord(module);
    if (request->Kind == 0) {
        ReportRuntimeError(module, ShortStr(TextInvalidRequest));
        return false;
    }
    // The block is written last, after the syntax and the names have passed. Any earlier failure
    // leaves the block untouched and the request is freed by its unique_ptr.
    return RequestArguments(s, *request) && s.Close() && NamesKnown(module, *request) &&
           PutRequest(block, name, std::move(request));
}

bool LoadModuleRequestArgs(TScriptContext* run, void* block)
{
    TRunArguments s(run);
    ShortStr name;
    std::uint16_t low = 0, high = 0;
    std::unique_ptr<TModuleRequest> request(new (std::nothrow) TModuleRequest);
    if (!request || !s.Text(name) || !s.CodeWord(low) || !s.CodeWord(high))
        return false;
    // The compiler appended four bytes and they come back as two words, the low one first: words 8
    // and 0 give kind 8, RequestRead.
    request->Kind = std::uint32_t(low) | (std::uint32_t(high) << 16);
    // The kind is checked before any argument is read, since an unknown one says nothing about
    // what follows in the code.
    if (!KnownKind(request->Kind) || !RequestArguments(s, *request) || s.Failed() || !NamesKnown(run, *request))
        return false;
    return PutRequest(block, name, std::move(request));
}

void FreeModuleRequestArgs(void* block)
{
    const TBlock b(block, ModuleRequestSize);
    // Takes ownership back, so the request is deleted when the function ends. Clearing the slot
    // makes a second call harmless, as deleting null does nothing. The slot must hold null or a
    // request from PutRequest.
    std::unique_ptr<TModuleRequest> request(static_cast<TModuleRequest*>(b.Pointer(RequestAt)));
    b.PutPointer(RequestAt, nullptr);
}
