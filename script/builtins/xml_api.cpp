// The XML document binding of the environment plug-in.
#include "script/builtins/xml_api.h"

#include <objbase.h>

#include <cstring>

#include "outside/lvplug8/lvplug8_xml.h"
#include "script/runtime/run_context.h"

// Binds the XML calls of the environment plug-in to C++ methods. CreateXmlApi looks the entries up
// by name into a table, opens a session and starts COM; the methods then pick their entry from
// that table by index and pass the session first. Input texts go through TInText and short output
// texts come back through TOutText, while Bracketed puts the floating-point hooks around the call.
// The entry's result is handed back unchanged, so callers interpret errors themselves. The
// destructor undoes the set-up, closing the session before leaving COM.
TPluginFpuHooks PluginFpuHooks;

namespace {

// The position of a name here is its slot in entries_, so the order must stay the same as in the
// Entry enumeration below.
const char* const EntryNames[] = {
    "envXMLCreateSession", "envXMLCloseSession", "envXMLCreateFile",   "envXMLOpenFile",
    "envXMLSaveFile",      "envXMLOpenString",   "envXMLSaveToString", "envXMLCloseFile",
    "envXMLGetAttr",       "envXMLHasAttr",      "envXMLPutAttr",      "envXMLRemoveAttr",
    "envXMLAttrCount",     "envXMLAttrName",     "envXMLGetText",      "envXMLPutText",
    "envXMLLoadFromFile",  "envXMLStoreToFile",  "envXMLMoveByName",   "envXMLMoveByPos",
    "envXMLMoveTo",        "envXMLInsertNode",   "envXMLRemoveNode",   "envXMLGetNodeCount",
    "envXMLGetNodeName",   "envXMLCopyNodes",    "envXMLCloneCursor",  "envXMLGetLastError",
};
// Checks the number of names only; two swapped names would still compile and send calls to the
// wrong entry with the wrong signature.
static_assert(sizeof(EntryNames) / sizeof(EntryNames[0]) == 28);

// Indexes into entries_, numbered from 0 in the order of EntryNames: CreateSession is 0 and takes
// envXMLCreateSession, GetLastErrorEntry is 27 and takes the last name. A new entry needs the same
// place in both lists and a larger EntryCount.
enum Entry {
    CreateSession, CloseSession, CreateFileEntry, OpenFileEntry, SaveFileEntry, OpenStringEntry, SaveToStringEntry,
    CloseFileEntry, GetAttrEntry, HasAttrEntry, PutAttrEntry, RemoveAttrEntry, AttrCountEntry, AttrNameEntry,
    GetTextEntry, PutTextEntry, LoadFromFileEntry, StoreToFileEntry, MoveByNameEntry, MoveByPosEntry, MoveToEntry,
    InsertNodeEntry, RemoveNodeEntry, GetNodeCountEntry, GetNodeNameEntry, CopyNodesEntry, CloneCursorEntry,
    GetLastErrorEntry,
};

// A short text as the plug-in takes it: 256 zero-filled bytes.
struct TInText {
    char Bytes[256] = {};
    // Copies the characters without a terminator; the zero fill supplies it, which holds for texts
    // of up to 255 bytes.
    explicit TInText(const ShortStr& text) { std::memcpy(Bytes, text.Text(), std::size_t(text.Length())); }
    // The pointer is valid only while the object lives. A temporary made in an argument list lasts
    // until the entry has returned, so the plug-in must not be expected to find the text there
    // later.
    operator const char*() const { return Bytes; }
};

// Receives a text the plug-in writes into 256 bytes. The zero fill makes it read as empty when
// nothing was written, and the length scan stops at 255 bytes even without a terminator.
struct TOutText {
    char Bytes[256] = {};
    // Stored only when the call succeeded.
    void StoreInto(ShortStr& out) const { out.Assign(std::string_view(Bytes, strnlen(Bytes, 255))); }
};

// The plug-in's floating-point mode around one call.
struct TFpuBracket {
    // Each hook is tested on its own, so an installation with just one of them works, and so does
    // one with none.
    TFpuBracket() { if (PluginFpuHooks.Enter) PluginFpuHooks.Enter(); }
    // Running from the destructor, Leave is also called when the bracketed call ends in an
    // exception.
    ~TFpuBracket() { if (PluginFpuHooks.Leave) PluginFpuHooks.Leave(); }
};

// Runs a callable inside a TFpuBracket. The result is taken before the bracket is destroyed, so
// Leave comes after the entry has returned.
template <class Call>
std::int32_t Bracketed(Call call)
{
    TFpuBracket bracket;
    return call();
}

}  // namespace

// Builds the binding in steps, and any failing step disposes of the object and gives nullptr. The
// destructor goes by session_ and comStarted_, so a half-built object undoes only what was done.
TXmlApi* CreateXmlApi()
{
    TXmlApi* api = new (std::nothrow) TXmlApi;
    if (api == nullptr)
        return nullptr;
    for (int i = 0; i < TXmlApi::EntryCount; ++i) {
        api->entries_[i] = ScriptPluginEntry(EntryNames[i]);
        // One missing entry rejects the whole binding, which is why the methods call their entries
        // without testing for null. session_ is still 0 here, so disposal makes no plug-in call.
        if (api->entries_[i] == nullptr) {
            DisposeObject(api);
            return nullptr;
        }
    }
    api->session_ = Bracketed([&] { return api->Entry<EnvXmlCreateSessionProc>(CreateSession)(); });
    // Session 0 means no session. comStarted_ is still false, so disposal leaves COM alone.
    if (api->session_ == 0) {
        DisposeObject(api);
        return nullptr;
    }
    // Makes the destructor pair the CoInitialize below with a CoUninitialize. COM counts these per
    // thread, so the object has to be destroyed on the thread that created it.
    api->comStarted_ = true;
    CoInitialize(nullptr);
    return api;
}

// Closes the session first, while COM is still up, and then leaves COM. An exception from the
// closing call may pass out, as noexcept(false) allows.
TXmlApi::~TXmlApi() noexcept(false)
{
    // Both tests serve objects given up during creation, where the session or the entry may be
    // absent.
    if (session_ != 0 && entries_[CloseSession] != nullptr) {
        Bracketed([&] { return Entry<EnvXmlCloseSessionProc>(CloseSession)(session_); });
        session_ = 0;
    }
    if (comStarted_)
        CoUninitialize();
}

std::int32_t TXmlApi::CreateFile(const ShortStr& file, const ShortStr& declaration, const ShortStr& root,
                                 const ShortStr& fourth, ShortStr& cursor)
{
    TOutText out;
    const std::int32_t result = Bracketed([&] {
        return Entry<EnvXmlCreateFileProc>(CreateFileEntry)(session_, TInText(file), TInText(declaration),
                                                            TInText(root), TInText(fourth), out.Bytes);
    });
    // On failure the caller's cursor keeps its former value; the other methods with a TOutText do
    // the same, except GetLastError.
    if (result == 0)
        out.StoreInto(cursor);
    return result;
}

std::int32_t TXmlApi::OpenFile(const ShortStr& file, const ShortStr& second, ShortStr& cursor)
{
    TOutText out;
    const std::int32_t result = Bracketed([&] {
        return Entry<EnvXmlOpenFileProc>(OpenFileEntry)(session_, TInText(file), TInText(second), out.Bytes);
    });
    if (result == 0)
        out.StoreInto(cursor);
    return result;
}

// Two outcomes are kept apart: a nonzero result is an error and leaves saved untouched, while
// result 0 with a zero flag means the call went through but nothing was saved.
std::int32_t TXmlApi::SaveFile(const ShortStr& cursor, const ShortStr& mode, const ShortStr& file, bool& saved)
{
    int flag = 0;
    const TInText fileText(file);
    const std::int32_t result = Bracketed([&] {
        return Entry<EnvXmlSaveFileProc>(SaveFileEntry)(session_, TInText(cursor), TInText(mode),
                                                        file.Empty() ? nullptr : static_cast<const char*>(fileText),
                                                        &flag);
    });
    if (result == 0)
        saved = flag != 0;
    return result;
}

std::int32_t TXmlApi::OpenString(const char* text, const ShortStr& second, ShortStr& cursor)
{
    TOutText out;
    const std::int32_t result = Bracketed([&] {
        // The document text is passed directly and not through TInText, so it may be longer than
        // 255 bytes; null becomes an empty text.
        return Entry<EnvXmlOpenStringProc>(OpenStringEntry)(session_, text ? text : "", TInText(second), out.Bytes);
    });
    if (result == 0)
        out.StoreInto(cursor);
    return result;
}

std::int32_t TXmlApi::SaveToString(const ShortStr& cursor, const ShortStr& second, HGLOBAL& text)
{
    HGLOBAL handle = nullptr;
    const std::int32_t result = Bracketed([&] {
        return Entry<EnvXmlSaveToStringProc>(SaveToStringEntry)(session_, TInText(cursor), TInText(second), &handle);
    });
    // A handle that comes with an error is freed here, since the caller is told to expect none.
    // Success with a null handle is possible, so callers have to test for it.
    if (result != 0 && handle != nullptr) {
        GlobalFree(handle);
        handle = nullptr;
    }
    text = handle;
    return result;
}

std::int32_t TXmlApi::CloseFile(const ShortStr& cursor)
{
    return Bracketed([&] { return Entry<EnvXmlCursorProc>(CloseFileEntry)(session_, TInText(cursor)); });
}

// The value comes back through a 256-byte buffer, so at most 255 bytes of it reach the caller.
std::int32_t TXmlApi::GetAttr(const ShortStr& cursor, const ShortStr& name, ShortStr& value)
{
    TOutText out;
    const std::int32_t result = Bracketed([&] {
        return Entry<EnvXmlGetAttrProc>(GetAttrEntry)(session_, TInText(cursor), TInText(name), out.Bytes);
    });
    if (result == 0)
        out.StoreInto(value);
    return result;
}

std::int32_t TXmlApi::HasAttr(const ShortStr& cursor, const ShortStr& name, bool& present)
{
    int flag = 0;
    const std::int32_t result = Bracketed([&] {
        return Entry<EnvXmlHasAttrProc>(HasAttrEntry)(session_, TInText(cursor), TInText(name), &flag);
    });
    if (result == 0)
        present = flag != 0;
    return result;
}

std::int32_t TXmlApi::PutAttr(const ShortStr& cursor, const ShortStr& name, const char* value)
{
    return Bracketed([&] {
        // Only the cursor and the name are short texts; the value goes over at its full length,
        // with null sent as an empty text.
        return Entry<EnvXmlPutAttrProc>(PutAttrEntry)(session_, TInText(cursor), TInText(name), value ? value : "");
    });
}

std::int32_t TXmlApi::RemoveAttr(const ShortStr& cursor, const ShortStr& name)
{
    return Bracketed(
        [&] { return Entry<EnvXmlRemoveAttrProc>(RemoveAttrEntry)(session_, TInText(cursor), TInText(name)); });
}

std::int32_t TXmlApi::AttrCount(const ShortStr& cursor, std::int32_t& count)
{
    // The plug-in gets a copy of the caller's number to overwrite, so a call that writes nothing
    // leaves the count as it was.
    int n = count;
    const std::int32_t result =
        Bracketed([&] { return Entry<EnvXmlCountProc>(AttrCountEntry)(session_, TInText(cursor), &n); });
    count = n;
    return result;
}

// The index is passed on as given; the script functions have already turned their 1-based number
// into a 0-based one.
std::int32_t TXmlApi::AttrName(const ShortStr& cursor, std::int32_t index, ShortStr& name)
{
    TOutText out;
    const std::int32_t result = Bracketed(
        [&] { return Entry<EnvXmlNameAtProc>(AttrNameEntry)(session_, TInText(cursor), index, out.Bytes); });
    if (result == 0)
        out.StoreInto(name);
    return result;
}

std::int32_t TXmlApi::GetText(const ShortStr& cursor, ShortStr& text)
{
    TOutText out;
    const std::int32_t result =
        Bracketed([&] { return Entry<EnvXmlGetTextProc>(GetTextEntry)(session_, TInText(cursor), out.Bytes); });
    if (result == 0)
        out.StoreInto(text);
    return result;
}

std::int32_t TXmlApi::PutText(const ShortStr& cursor, const char* text)
{
    return Bracketed(
        [&] { return Entry<EnvXmlPutTextProc>(PutTextEntry)(session_, TInText(cursor), text ? text : ""); });
}

// The result tells whether the call worked and the flag what it answered; the flag is stored only
// with result 0.
std::int32_t TXmlApi::LoadFromFile(const ShortStr& a, const ShortStr& b, const ShortStr& c, const ShortStr& d,
                                   bool& flag)
{
    int done = 0;
    const std::int32_t result = Bracketed([&] {
        return Entry<EnvXmlFileTransferProc>(LoadFromFileEntry)(session_, TInText(a), TInText(b), TInText(c),
                                                                TInText(d), &done);
    });
    if (result == 0)
        flag = done != 0;
    return result;
}

std::int32_t TXmlApi::StoreToFile(const ShortStr& a, const ShortStr& b, const ShortStr& c, const ShortStr& d,
                                  bool& flag)
{
    int done = 0;
    const std::int32_t result = Bracketed([&] {
        return Entry<EnvXmlFileTransferProc>(StoreToFileEntry)(session_, TInText(a), TInText(b), TInText(c),
                                                               TInText(d), &done);
    });
    if (result == 0)
        flag = done != 0;
    return result;
}

// Picks one of three entries by the code. Code 251 uses the name and ignores the position, 252
// uses the position and ignores the name, and any other code ignores both.
std::int32_t TXmlApi::Move(const ShortStr& cursor, std::uint8_t code, const ShortStr& name, std::int32_t position,
                           bool& moved)
{
    int flag = 0;
    const std::int32_t result = Bracketed([&] {
        if (code == XmlMoveByNameCode)
            return Entry<EnvXmlMoveByNameProc>(MoveByNameEntry)(session_, TInText(cursor), TInText(name), &flag);
        if (code == XmlMoveByPositionCode)
            return Entry<EnvXmlMoveByIntProc>(MoveByPosEntry)(session_, TInText(cursor), position, &flag);
        // The code itself is the argument here: code 3 calls envXMLMoveTo with 3.
        return Entry<EnvXmlMoveByIntProc>(MoveToEntry)(session_, TInText(cursor), code, &flag);
    });
    if (result == 0)
        moved = flag != 0;
    return result;
}

std::int32_t TXmlApi::InsertNode(const ShortStr& cursor, const ShortStr& name, std::int32_t position)
{
    return Bracketed([&] {
        return Entry<EnvXmlInsertNodeProc>(InsertNodeEntry)(session_, TInText(cursor), TInText(name), position);
    });
}

std::int32_t TXmlApi::RemoveNode(const ShortStr& cursor)
{
    return Bracketed([&] { return Entry<EnvXmlCursorProc>(RemoveNodeEntry)(session_, TInText(cursor)); });
}

std::int32_t TXmlApi::GetNodeCount(const ShortStr& cursor, std::int32_t& count)
{
    // Starts from the caller's number, as in AttrCount.
    int n = count;
    const std::int32_t result =
        Bracketed([&] { return Entry<EnvXmlCountProc>(GetNodeCountEntry)(session_, TInText(cursor), &n); });
    count = n;
    return result;
}

std::int32_t TXmlApi::GetNodeName(const ShortStr& cursor, std::int32_t index, ShortStr& name)
{
    TOutText out;
    const std::int32_t result = Bracketed(
        [&] { return Entry<EnvXmlNameAtProc>(GetNodeNameEntry)(session_, TInText(cursor), index, out.Bytes); });
    if (result == 0)
        out.StoreInto(name);
    return result;
}

std::int32_t TXmlApi::CopyNodes(const ShortStr& cursor, const ShortStr& second, std::int32_t n)
{
    return Bracketed([&] {
        return Entry<EnvXmlCopyNodesProc>(CopyNodesEntry)(session_, TInText(cursor), TInText(second), n);
    });
}

std::int32_t TXmlApi::CloneCursor(const ShortStr& cursor, ShortStr& clone)
{
    TOutText out;
    const std::int32_t result = Bracketed(
        [&] { return Entry<EnvXmlCloneCursorProc>(CloneCursorEntry)(session_, TInText(cursor), out.Bytes); });
    if (result == 0)
        out.StoreInto(clone);
    return result;
}

// Unlike in the other methods, the result is a kind of error and not a success code, so the texts
// are stored without testing it.
std::int32_t TXmlApi::GetLastError(ShortStr& cursor, ShortStr& extra1, ShortStr& extra2)
{
    TOutText a, b, c;
    const std::int32_t result = Bracketed([&] {
        return Entry<EnvXmlGetLastErrorProc>(GetLastErrorEntry)(session_, a.Bytes, b.Bytes, c.Bytes);
    });
    a.StoreInto(cursor);
    b.StoreInto(extra1);
    c.StoreInto(extra2);
    return result;
}
