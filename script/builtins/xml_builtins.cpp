// The XML document built-ins: documents built, read and saved through the
// run's binding of the plug-in's XML interface, with the common reporting
// of the plug-in's errors.
#include <cstring>
#include <memory>
#include <string>

#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_bodies.h"
#include "script/builtins/builtin_results.h"
#include "script/builtins/text_lines_access.h"
#include "script/builtins/word_text.h"
#include "script/builtins/xml_api.h"
#include "script/runtime/diagnostics_logs.h"
#include "script/runtime/run_context.h"
#include "script/runtime/script_host.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_module.h"
#include "accounting/typed_value.h"

namespace {

// Implements the script's XML functions and procedures on top of the run's TXmlApi. A built-in
// reads its arguments from a packed block at fixed byte offsets, gets the binding through
// RequireXmlApi, makes the call and passes the result to Checked, which turns a nonzero code into
// a runtime error. Functions set an empty, false or zero answer first and the real one only after
// success. Opening and saving have a second, softer failure: the plug-in reports success but
// delivers nothing, and NoteSoftFailure records the reason without a runtime error. Positions
// count from 1 in scripts and from 0 in the plug-in.
constexpr std::uint16_t TextXmlUnavailable = 15229;

// The binding of the run; made on first use.
TXmlApi* XmlApiOf(TScriptContext* run)
{
    TRunState* state = GetRunState(run);
    // The run state holds the binding as a TRootObject, hence the cast. Null comes back both
    // without a run state and when no binding could be made.
    return state != nullptr ? dynamic_cast<TXmlApi*>(GetXmlApi(state)) : nullptr;
}

// Reports the missing binding itself, so callers only have to return false.
TXmlApi* RequireXmlApi(TScriptContext* run)
{
    TXmlApi* api = XmlApiOf(run);
    if (api == nullptr)
        ReportRuntimeError(run, LoadResString(TextXmlUnavailable));
    return api;
}

// Code 12 gives "XML error #12".
ShortStr CodeText(std::int32_t code) { return ShortStr("XML error #") + IntToShort(code).View(); }

// The text of the plug-in's last error; known is false for kinds without a
// text of their own.
ShortStr LastErrorText(TXmlApi& api, std::int32_t code, bool& known, bool& readable)
{
    ShortStr cursor, extra1, extra2;
    // The kind is asked from the plug-in and is separate from the code of the failed call. It
    // describes the last error, so no other plug-in call may come between the failure and this
    // one.
    const std::int32_t kind = api.GetLastError(cursor, extra1, extra2);
    known = true;
    // A negative kind means the error could not be read. The code is then all there is to show,
    // and known stays true.
    readable = kind >= 0;
    if (!readable)
        return CodeText(code);
    // The cases are grouped by how many texts their message takes: two, one or three. A message
    // resource must have matching placeholders.
    switch (kind) {
    case 1: return FormatShort2(LoadResString(15230), cursor, extra1);
    case 2: return FormatShort2(LoadResString(15231), cursor, extra1);
    case 3: return FormatShort2(LoadResString(15232), cursor, extra1);
    case 5: return FormatShort2(LoadResString(15234), cursor, extra1);
    case 7: return FormatShort2(LoadResString(15236), cursor, extra1);
    case 20: return FormatShort2(LoadResString(15383), cursor, extra1);
    case 4: return FormatShort1(LoadResString(15233), cursor);
    case 6: return FormatShort1(LoadResString(15235), cursor);
    case 11: return FormatShort1(LoadResString(15240), cursor);
    case 8: return FormatShort3(LoadResString(15237), cursor, extra1, extra2);
    case 9: return FormatShort3(LoadResString(15238), cursor, extra1, extra2);
    case 10: return FormatShort3(LoadResString(15239), cursor, extra1, extra2);
    default:
        // Kinds without a message, 0 among them, show the raw texts, and known tells Checked to
        // add the code.
        known = false;
        return ShortStr("XML error (cursor: ") + cursor.View() + ", extra1: " + extra1.View() + ", extra2: " +
               extra2.View() + ")";
    }
}

// True for 0; otherwise the error is reported and the call fails.
bool Checked(TScriptContext* run, TXmlApi& api, std::int32_t code)
{
    if (code == 0)
        return true;
    // Code -1 is reported as XML being unavailable, without asking the plug-in for its last error.
    if (code == -1) {
        ReportRuntimeError(run, LoadResString(TextXmlUnavailable));
        return false;
    }
    bool known = true, readable = true;
    const ShortStr text = LastErrorText(api, code, known, readable);
    ReportRuntimeError(run, text);
    // The code gets a second report only if the first lacks a proper message. With code 30, an
    // unlisted kind gives the raw texts and then "XML error #30"; an unreadable error gives "XML
    // error #30" once, since LastErrorText has already used it.
    if (readable && !known)
        ReportRuntimeError(run, CodeText(code));
    return false;
}

// A soft failure: the last error becomes the run's error text and goes to
// the output pane and the error log where they are on.
void NoteSoftFailure(TScriptContext* run, TXmlApi& api)
{
    bool known = true, readable = true;
    // The call itself answered 0, so there is no code to pass; an unreadable error therefore reads
    // "XML error #0".
    const ShortStr text = LastErrorText(api, 0, known, readable);
    if (text.Empty())
        return;
    SetLastError(run, text.View());
    if ((GeneralOptions() & GeneralOutputToPane) != 0 && ScriptHost.OutputPaneWrite != nullptr)
        ScriptHost.OutputPaneWrite(text.Str().c_str());
    if (ErrorLogEnabled())
        WriteErrorLog(text.View());
}

// Expands a script's file name into a path. An empty name stays empty, because SaveFile turns it
// into a null pointer for the plug-in.
ShortStr FileArgument(const ShortStr& file)
{
    if (file.Empty())
        return file;
    ShortStr full;
    ExpandPath(file, full);
    return full;
}

// Frees the text on every way out of a built-in. It must be passed by reference, as here, since a
// copy would free the same text twice.
struct TCStrOwner {
    char* Text = nullptr;
    ~TCStrOwner() { CStrFree(Text); }
};

// A value of any type as the text the plug-in takes.
bool ValueAsCStr(TScriptContext* run, const ValueBuffer& value, ValueType type, TCStrOwner& out)
{
    ShortStr text;
    // Strings, numbers, dates, logicals and times are first written to a short text and copied to
    // the heap at the end. Text lines skip that step, so they are not held to the length of a
    // short text.
    if (IsStringKind(type))
        text = value.Text;
    else if (type == TypeNumber)
        FormatNumberValue(value.Number(), 255, 255, '#', text);
    else if (type == TypeDate || type == TypeLogical || type == TypeTime)
        ValueToText(value, type, text);
    else if (type == TypeTextLines) {
        out.Text = TextLinesToCStr(value.Object(), "");
        // When no text comes back a one-byte buffer takes its place, so this branch fails only if
        // that allocation fails too.
        if (out.Text == nullptr)
            out.Text = CStrAlloc(1);
        return out.Text != nullptr;
    } else {
        // The reported set must list the types accepted above; a newly supported type has to be
        // added in both places.
        ReportTypeSetMismatch(run, TypeBit(TypeNumber) | TypeBit(TypeString) | TypeBit(TypeDate) |
                                       TypeBit(TypeLogical) | TypeBit(TypeTime) | TypeBit(TypeTextLines));
        return false;
    }
    out.Text = NewPCharFromString(text);
    return out.Text != nullptr;
}




// Calls an operation that answers a text.
template <class Call>
bool TextResult(TScriptContext* run, ValueBuffer& value, ValueType& type, Call call)
{
    // Sets the empty answer before anything can fail, so the script's value has a defined type and
    // content on the early returns as well.
    AnswerText(value, type, ShortStr());
    TXmlApi* api = RequireXmlApi(run);
    if (api == nullptr)
        return false;
    ShortStr text;
    // The callable gets the binding and the variable to fill, and its result goes straight to
    // Checked, so a lambda need not handle errors.
    if (!Checked(run, *api, call(*api, text)))
        return false;
    return AnswerText(value, type, text);
}

// As TextResult, with false as the first answer. A false flag after a successful call is an
// ordinary answer and is not noted as a soft failure.
template <class Call>
bool LogicalResult(TScriptContext* run, ValueBuffer& value, ValueType& type, Call call)
{
    AnswerLogical(value, type, false);
    TXmlApi* api = RequireXmlApi(run);
    if (api == nullptr)
        return false;
    bool flag = false;
    if (!Checked(run, *api, call(*api, flag)))
        return false;
    return AnswerLogical(value, type, flag);
}

// As TextResult, with 0 as the first answer and as the starting value of the count.
template <class Call>
bool CountResult(TScriptContext* run, ValueBuffer& value, ValueType& type, Call call)
{
    AnswerNumber(value, type, 0);
    TXmlApi* api = RequireXmlApi(run);
    if (api == nullptr)
        return false;
    std::int32_t count = 0;
    if (!Checked(run, *api, call(*api, count)))
        return false;
    return AnswerNumber(value, type, count);
}

// For procedures, which have no value: success is simply a binding that exists and a result of 0.
template <class Call>
bool Operation(TScriptContext* run, Call call)
{
    TXmlApi* api = RequireXmlApi(run);
    return api != nullptr && Checked(run, *api, call(*api));
}

}  // namespace

LV_FUNCTION(FnXmlCreateFile)
{
    // Four short texts of 256 bytes each, at 0, 256, 512 and 768. Only the first is a file name
    // and gets expanded.
    const TBlock b(block, 1024);
    return TextResult(run, value, type, [&](TXmlApi& api, ShortStr& cursor) {
        return api.CreateFile(FileArgument(b.Text(0)), b.Text(256), b.Text(512), b.Text(768), cursor);
    });
}

LV_FUNCTION(FnXmlOpenFile)
{
    const TBlock b(block, 512);
    AnswerText(value, type, ShortStr());
    TXmlApi* api = RequireXmlApi(run);
    if (api == nullptr)
        return false;
    ShortStr cursor;
    if (!Checked(run, *api, api->OpenFile(FileArgument(b.Text(0)), b.Text(256), cursor)))
        return false;
    // TextResult does not fit here, because a successful call with an empty cursor still has to be
    // noted. The script then gets the empty text and no runtime error.
    if (cursor.Empty())
        NoteSoftFailure(run, *api);
    return AnswerText(value, type, cursor);
}

LV_FUNCTION(FnXmlSaveFile)
{
    const TBlock b(block, 768);
    AnswerLogical(value, type, false);
    TXmlApi* api = RequireXmlApi(run);
    if (api == nullptr)
        return false;
    bool saved = false;
    // Without a file name the third text stays empty and reaches the plug-in as a null pointer.
    if (!Checked(run, *api, api->SaveFile(b.Text(0), b.Text(256), FileArgument(b.Text(512)), saved)))
        return false;
    if (!saved)
        NoteSoftFailure(run, *api);
    return AnswerLogical(value, type, saved);
}

LV_FUNCTION(FnXmlOpenString)
{
    // A 4-byte pointer to the text lines, then a short text at 4: 4 + 256 = 260.
    const TBlock b(block, 260);
    AnswerText(value, type, ShortStr());
    TCStrOwner text;
    text.Text = TextLinesToCStr(b.Pointer(0), "");
    // Fails before the binding is requested, and without reporting an error here.
    if (text.Text == nullptr)
        return false;
    TXmlApi* api = RequireXmlApi(run);
    if (api == nullptr)
        return false;
    ShortStr cursor;
    if (!Checked(run, *api, api->OpenString(text.Text, b.Text(4), cursor)))
        return false;
    if (cursor.Empty())
        NoteSoftFailure(run, *api);
    return AnswerText(value, type, cursor);
}

LV_FUNCTION(FnXmlSaveToString)
{
    const TBlock b(block, 516);
    AnswerLogical(value, type, false);
    void* lines = b.Pointer(512);
    // The target is checked before the plug-in is called, so no handle is obtained that could not
    // be used.
    if (!TextLinesValid(lines))
        return false;
    TXmlApi* api = RequireXmlApi(run);
    if (api == nullptr)
        return false;
    HGLOBAL handle = nullptr;
    if (!Checked(run, *api, api->SaveToString(b.Text(0), b.Text(256), handle)))
        return false;
    // Success without a handle is the soft failure: the answer is false and the target lines are
    // not touched.
    if (handle == nullptr) {
        NoteSoftFailure(run, *api);
        return AnswerLogical(value, type, false);
    }
    const char* text = static_cast<const char*>(GlobalLock(handle));
    const SIZE_T size = GlobalSize(handle);
    // The scan for the terminator is limited to the size of the memory block, so a text without
    // one is not read past its end.
    const bool ok = text != nullptr && TextLinesFromCStr(lines, std::string_view(text, strnlen(text, size)));
    if (text != nullptr)
        GlobalUnlock(handle);
    // The handle belongs to this function once SaveToString succeeds, so it is freed even if
    // locking or filling the lines failed. The text must not be used after this.
    GlobalFree(handle);
    return ok && AnswerLogical(value, type, true);
}

LV_PROCEDURE(ProcXmlCloseFile)
{
    const ShortStr cursor = TBlock(block, 256).Text(0);
    return Operation(run, [&](TXmlApi& api) { return api.CloseFile(cursor); });
}

LV_FUNCTION(FnXmlGetAttr)
{
    const TBlock b(block, 512);
    return TextResult(run, value, type, [&](TXmlApi& api, ShortStr& text) { return api.GetAttr(b.Text(0), b.Text(256), text); });
}

LV_FUNCTION(FnXmlHasAttr)
{
    const TBlock b(block, 512);
    return LogicalResult(run, value, type, [&](TXmlApi& api, bool& flag) { return api.HasAttr(b.Text(0), b.Text(256), flag); });
}

LV_PROCEDURE(ProcXmlPutAttr)
{
    // Two short texts, a 256-byte value at 512 and its type byte at 768, 769 bytes in all. The
    // type decides how ValueAsCStr reads the value.
    const TBlock b(block, 769);
    ValueBuffer argument;
    b.GetValue(512, argument);
    TCStrOwner text;
    // Converted before the binding is requested, so a value of the wrong type is reported without
    // calling the plug-in.
    if (!ValueAsCStr(run, argument, b.Byte(768), text))
        return false;
    return Operation(run, [&](TXmlApi& api) { return api.PutAttr(b.Text(0), b.Text(256), text.Text); });
}

LV_PROCEDURE(ProcXmlRemoveAttr)
{
    const TBlock b(block, 512);
    return Operation(run, [&](TXmlApi& api) { return api.RemoveAttr(b.Text(0), b.Text(256)); });
}

LV_FUNCTION(FnXmlAttrCount)
{
    const ShortStr cursor = TBlock(block, 256).Text(0);
    return CountResult(run, value, type, [&](TXmlApi& api, std::int32_t& n) { return api.AttrCount(cursor, n); });
}

LV_FUNCTION(FnXmlAttrName)
{
    const TBlock b(block, 260);
    // The script's first attribute, 1, is index 0 for the plug-in. The number is not range-checked
    // here: 0 goes over as -1.
    return TextResult(run, value, type,
                      [&](TXmlApi& api, ShortStr& text) { return api.AttrName(b.Text(0), b.Int(256) - 1, text); });
}

LV_FUNCTION(FnXmlGetText)
{
    const ShortStr cursor = TBlock(block, 256).Text(0);
    return TextResult(run, value, type, [&](TXmlApi& api, ShortStr& text) { return api.GetText(cursor, text); });
}

LV_PROCEDURE(ProcXmlPutText)
{
    // The layout of ProcXmlPutAttr without the name: cursor at 0, value at 256, type byte at 512.
    const TBlock b(block, 513);
    ValueBuffer argument;
    b.GetValue(256, argument);
    TCStrOwner text;
    if (!ValueAsCStr(run, argument, b.Byte(512), text))
        return false;
    return Operation(run, [&](TXmlApi& api) { return api.PutText(b.Text(0), text.Text); });
}

LV_FUNCTION(FnXmlLoadFromFile)
{
    const TBlock b(block, 1024);
    return LogicalResult(run, value, type, [&](TXmlApi& api, bool& flag) {
        // Only the third text is a file name, so it alone is expanded; FnXmlStoreToFile uses the
        // same layout.
        return api.LoadFromFile(b.Text(0), b.Text(256), FileArgument(b.Text(512)), b.Text(768), flag);
    });
}

LV_FUNCTION(FnXmlStoreToFile)
{
    const TBlock b(block, 1024);
    return LogicalResult(run, value, type, [&](TXmlApi& api, bool& flag) {
        return api.StoreToFile(b.Text(0), b.Text(256), FileArgument(b.Text(512)), b.Text(768), flag);
    });
}

LV_FUNCTION(FnXmlMove)
{
    // Packed without padding: cursor at 0, kind byte at 256, name at 257 and the 4-byte position
    // at 513, which ends at 517.
    const TBlock b(block, 517);
    const std::uint8_t kind = b.Byte(256);
    // Only kind 252 counts positions, so only there 1 becomes 0. For other kinds Move does not use
    // the number.
    const std::int32_t position = kind == XmlMoveByPositionCode ? b.Int(513) - 1 : b.Int(513);
    return LogicalResult(run, value, type, [&](TXmlApi& api, bool& moved) {
        return api.Move(b.Text(0), kind, b.Text(257), position, moved);
    });
}

LV_PROCEDURE(ProcXmlInsertNode)
{
    const TBlock b(block, 516);
    // The script's position 1 becomes 0, the place before which counting starts in the plug-in's
    // numbering.
    return Operation(run, [&](TXmlApi& api) { return api.InsertNode(b.Text(0), b.Text(256), b.Int(512) - 1); });
}

LV_PROCEDURE(ProcXmlRemoveNode)
{
    const ShortStr cursor = TBlock(block, 256).Text(0);
    return Operation(run, [&](TXmlApi& api) { return api.RemoveNode(cursor); });
}

LV_FUNCTION(FnXmlNodeCount)
{
    const ShortStr cursor = TBlock(block, 256).Text(0);
    return CountResult(run, value, type, [&](TXmlApi& api, std::int32_t& n) { return api.GetNodeCount(cursor, n); });
}

LV_FUNCTION(FnXmlNodeName)
{
    const TBlock b(block, 260);
    return TextResult(run, value, type,
                      [&](TXmlApi& api, ShortStr& text) { return api.GetNodeName(b.Text(0), b.Int(256) - 1, text); });
}

LV_PROCEDURE(ProcXmlCopyNodes)
{
    const TBlock b(block, 516);
    // The number at 512 is lowered by 1 like the positions elsewhere, so 1 goes over as 0.
    return Operation(run, [&](TXmlApi& api) { return api.CopyNodes(b.Text(0), b.Text(256), b.Int(512) - 1); });
}

LV_FUNCTION(FnXmlCloneCursor)
{
    const ShortStr cursor = TBlock(block, 256).Text(0);
    return TextResult(run, value, type, [&](TXmlApi& api, ShortStr& text) { return api.CloneCursor(cursor, text); });
}

// Gives the new binding as its base type, which XmlApiOf casts back. A null from CreateXmlApi
// passes through and ends as the unavailable error in RequireXmlApi.
TRootObject* MakeRunXmlApi() { return CreateXmlApi(); }
