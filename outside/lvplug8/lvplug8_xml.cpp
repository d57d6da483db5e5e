// lvplug8: the XML document entries, over pugixml. Texts cross the
// boundary in code page 1251 and are kept as UTF-8 inside; a document
// whose declaration names windows-1251 is read and written in that code
// page, any other as UTF-8.
#include "outside/lvplug8/lvplug8_xml.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

namespace {

// Keeps sessions of open XML documents and lets callers read, change, copy and save them through
// integer session handles and text cursors such as "C1". Opening or creating a document stores its
// tree in the session and returns a cursor on the root element; later calls resolve that text
// through CursorOf and work on the node it points to. The LV_SESSION and LV_CURSOR macros do these
// lookups at the start of an entry and return from it on failure. Most failures are recorded with
// up to three texts by TSession::Fail, for envXMLGetLastError to report. Cursors hold plain node
// handles, so removing a node or closing a document must also update the cursors that point into
// it.
constexpr std::size_t MaxDocumentBytes = 64u * 1024u * 1024u;
// Levels are counted from the root element as 1. Parsing, inserting and copying each enforce this.
constexpr int MaxDepth = 256;
constexpr int OutputLimit = 255;

std::string Convert(const std::string& text, UINT from, UINT to)
{
    // A zero length makes MultiByteToWideChar fail, so empty text is answered here.
    if (text.empty())
        return text;
    // Goes through UTF-16, first asking for the size and then converting. Explicit lengths keep
    // zero bytes inside the text and add no terminator. With flags 0, characters the target page
    // lacks are substituted rather than reported; a failed conversion gives an empty string.
    const int wide = MultiByteToWideChar(from, 0, text.data(), int(text.size()), nullptr, 0);
    if (wide <= 0)
        return std::string();
    std::wstring w(std::size_t(wide), L'\0');
    MultiByteToWideChar(from, 0, text.data(), int(text.size()), &w[0], wide);
    const int narrow = WideCharToMultiByte(to, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(narrow > 0 ? narrow : 0), '\0');
    if (narrow > 0)
        WideCharToMultiByte(to, 0, w.data(), wide, &out[0], narrow, nullptr, nullptr);
    return out;
}

// A null pointer becomes an empty string, so entries can pass their text arguments without testing
// them.
std::string ToUtf8(const char* text) { return text ? Convert(text, 1251, CP_UTF8) : std::string(); }
std::string FromUtf8(const std::string& text) { return Convert(text, CP_UTF8, 1251); }

// At most 255 characters and the terminating zero.
void PutOutput(char* out, const std::string& text)
{
    if (out == nullptr)
        return;
    // The caller's buffer must hold 256 bytes. A 300-byte text is cut to 255 and the entry still
    // reports success. The texts passed here are code page 1251 or ASCII, so the cut cannot split
    // a character.
    const std::size_t n = std::min<std::size_t>(text.size(), OutputLimit);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

bool UpperEquals(std::string a, const char* b)
{
    // The parameter is a copy, so the caller's text is unchanged; b must already be in capitals.
    // The cast matters because toupper is undefined for negative char values.
    for (char& c : a)
        c = char(toupper(static_cast<unsigned char>(c)));
    return a == b;
}

// Held by unique_ptr, so the tree keeps its address while cursors refer to its nodes.
struct TDocument {
    pugi::xml_document Xml;
    std::string File;  // UTF-8
    // Governs how the document is written; the tree in memory is UTF-8 either way.
    bool Cp1251 = true;
};

// A position in a tree, not an owner: Node becomes invalid once its node or document is destroyed.
struct TCursor {
    int Document = 0;
    pugi::xml_node Node;
};

struct TSession {
    std::map<int, std::unique_ptr<TDocument>> Documents;
    std::map<int, TCursor> Cursors;
    // Numbers only go up, so the text of a closed cursor or document is not handed out again for a
    // newer one.
    int NextDocument = 1;
    int NextCursor = 1;
    int ErrorKind = 0;
    std::string ErrorTexts[3];

    int Fail(int kind, const std::string& what, const std::string& extra1 = std::string(),
             const std::string& extra2 = std::string())
    {
        // Stays until the next failure, since successful calls do not reset it. Returning the kind
        // lets an entry record and return an error in one statement.
        ErrorKind = kind;
        ErrorTexts[0] = what;
        ErrorTexts[1] = extra1;
        ErrorTexts[2] = extra2;
        return kind;
    }
};

std::map<int, std::unique_ptr<TSession>> Sessions;
int NextSession = 1;

TSession* SessionOf(int handle)
{
    const auto found = Sessions.find(handle);
    return found == Sessions.end() ? nullptr : found->second.get();
}

// The cursor of a text "C<number>" whose document is open.
TCursor* CursorOf(TSession& session, const char* text)
{
    if (text == nullptr || text[0] != 'C')
        return nullptr;
    char* end = nullptr;
    const long id = strtol(text + 1, &end, 10);
    // Needs at least one digit and nothing after the number: "C12" gives 12, while "C" and "C12x"
    // are refused.
    if (end == text + 1 || *end != 0)
        return nullptr;
    const auto found = session.Cursors.find(int(id));
    // Callers index Documents with operator[], which would insert a null document for a missing
    // key; this test guarantees the entry exists.
    if (found == session.Cursors.end() || session.Documents.count(found->second.Document) == 0)
        return nullptr;
    return &found->second;
}

std::string NewCursor(TSession& session, int document, pugi::xml_node node)
{
    const int id = session.NextCursor++;
    session.Cursors[id] = TCursor{document, node};
    return "C" + std::to_string(id);
}

int Depth(pugi::xml_node node)
{
    int depth = 0;
    // The document node is not counted: the root element has depth 1, its child 2. A null node
    // gives 0.
    for (; node && node.type() != pugi::node_document; node = node.parent())
        ++depth;
    return depth;
}

// The deepest level of nodes below top, walked without recursion.
int DeepestBelow(pugi::xml_node top)
{
    pugi::xml_node node = top.first_child();
    // Children of top are level 1, and text and comment nodes count as levels too. Below a,
    // <a><b/><c><d/></c></a> visits b at 1, c at 1 and d at 2 and returns 2.
    int depth = 1, deepest = 0;
    while (node) {
        deepest = std::max(deepest, depth);
        if (node.first_child()) {
            node = node.first_child();
            ++depth;
            continue;
        }
        // Climbs from a finished branch to the nearest ancestor with a sibling still to visit.
        // Stopping at top keeps the walk out of top's own siblings.
        while (node && node != top && !node.next_sibling()) {
            node = node.parent();
            --depth;
        }
        if (!node || node == top)
            break;
        node = node.next_sibling();
    }
    return deepest;
}

bool Within(pugi::xml_node node, pugi::xml_node ancestor)
{
    // The node counts as within itself, which removal and copying both rely on.
    for (; node; node = node.parent())
        if (node == ancestor)
            return true;
    return false;
}

bool ValidName(const std::string& name)
{
    if (name.empty())
        return false;
    const unsigned char first = static_cast<unsigned char>(name[0]);
    // Bytes from 0x80 up are parts of UTF-8 characters, so Cyrillic names pass. Names go into
    // markup unescaped, so a blank, "<" or quote must be kept out here.
    if (!(isalpha(first) || first == '_' || first >= 0x80))
        return false;
    for (unsigned char c : name)
        if (!(isalnum(c) || c == '_' || c == '-' || c == '.' || c == ':' || c >= 0x80))
            return false;
    return true;
}

bool DeclaresCp1251(const pugi::xml_document& doc)
{
    for (pugi::xml_node node = doc.first_child(); node; node = node.next_sibling())
        if (node.type() == pugi::node_declaration)
            return UpperEquals(node.attribute("encoding").value(), "WINDOWS-1251");
    return false;
}

// The declared encoding of raw text: looks at its declaration only.
bool RawDeclaresCp1251(const std::string& raw)
{
    const std::size_t end = raw.find("?>");
    // Text starting with a byte order mark does not start with "<?xml" and so gives false.
    if (raw.compare(0, 5, "<?xml") != 0 || end == std::string::npos)
        return false;
    std::string head = raw.substr(0, end);
    for (char& c : head)
        c = char(tolower(static_cast<unsigned char>(c)));
    return head.find("windows-1251") != std::string::npos;
}

// Parses raw text (as read) into a new document of the session.
int ParseInto(TSession& session, std::string raw, const std::string& file, char* cursor)
{
    if (raw.size() > MaxDocumentBytes)
        return session.Fail(XmlErrorTooLarge, file, std::to_string(raw.size()), std::to_string(MaxDocumentBytes));
    auto document = std::make_unique<TDocument>();
    document->File = file;
    const bool utf8Mark = raw.size() >= 3 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0;
    // Must be decided before the conversion below, while raw still holds the bytes as given.
    document->Cp1251 = !utf8Mark && RawDeclaresCp1251(raw);
    if (document->Cp1251)
        raw = Convert(raw, 1251, CP_UTF8);
    const pugi::xml_parse_result result = document->Xml.load_buffer(
        raw.data(), raw.size(), pugi::parse_default | pugi::parse_declaration, pugi::encoding_utf8);
    // The reported offset counts bytes of the UTF-8 text, so for a converted document it can be
    // larger than the position in the source.
    if (!result)
        return session.Fail(XmlErrorParse, file, result.description(), std::to_string(result.offset));
    const int depth = DeepestBelow(document->Xml);
    // 256 levels are accepted, 257 refused.
    if (depth > MaxDepth)
        return session.Fail(XmlErrorTooDeep, file, std::to_string(depth), std::to_string(MaxDepth));
    pugi::xml_node root = document->Xml.document_element();
    if (!root)
        return session.Fail(XmlErrorParse, file, "no root element", "0");
    // Registered only after every check has passed, so a failed parse leaves no document or cursor
    // in the session.
    const int id = session.NextDocument++;
    session.Documents[id] = std::move(document);
    PutOutput(cursor, NewCursor(session, id, root));
    return 0;
}

std::string DocumentText(const TDocument& document)
{
    struct TWriter : pugi::xml_writer {
        std::string Text;
        void write(const void* data, std::size_t size) override { Text.append(static_cast<const char*>(data), size); }
    } writer;
    // The document's own declaration node is written as a node; no default
    // one is added (a second declaration makes the file unreadable to
    // standard parsers).
    document.Xml.save(writer, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
    // The tree is written as UTF-8 first; the result is in the document's own encoding.
    return document.Cp1251 ? Convert(writer.Text, CP_UTF8, 1251) : writer.Text;
}

bool ReadWholeFile(const std::string& utf8Name, std::string& out, std::size_t limit, bool& tooLarge)
{
    tooLarge = false;
    const std::wstring name = [&] {
        const int n = MultiByteToWideChar(CP_UTF8, 0, utf8Name.c_str(), -1, nullptr, 0);
        // The count includes the terminating zero. At least one element is allocated so that &w[0]
        // is valid even when the conversion fails.
        std::wstring w(std::size_t(n > 0 ? n : 1), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, utf8Name.c_str(), -1, &w[0], n);
        return w;
    }();
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(file, &size) != 0;
    // The caller tells an oversized file from an unreadable one by tooLarge. Checking before the
    // allocation also keeps the size within a DWORD for the single ReadFile call.
    if (ok && std::uint64_t(size.QuadPart) > limit) {
        tooLarge = true;
        ok = false;
    }
    if (ok) {
        out.assign(std::size_t(size.QuadPart), '\0');
        DWORD read = 0;
        // An empty file succeeds without a read; a read shorter than the size found above is a
        // failure.
        ok = out.empty() || (ReadFile(file, &out[0], DWORD(out.size()), &read, nullptr) && read == out.size());
    }
    CloseHandle(file);
    return ok;
}

bool WriteWholeFile(const std::string& utf8Name, const std::string& data)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8Name.c_str(), -1, nullptr, 0);
    std::wstring name(std::size_t(n > 0 ? n : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8Name.c_str(), -1, &name[0], n);
    // CREATE_ALWAYS replaces the contents of an existing file, and share mode 0 keeps others from
    // opening it during the write.
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = data.empty() || (WriteFile(file, data.data(), DWORD(data.size()), &written, nullptr) &&
                                     written == data.size());
    CloseHandle(file);
    return ok;
}

// Element child number position (0-based) of parent.
pugi::xml_node ElementAt(pugi::xml_node parent, int position)
{
    pugi::xml_node node = parent.first_child();
    // The counter advances only on elements because && stops at other nodes: in
    // text<a/><!--x--><b/>, position 1 is b. A negative or too large position gives a null node.
    for (int i = 0; node; node = node.next_sibling())
        if (node.type() == pugi::node_element && i++ == position)
            return node;
    return pugi::xml_node();
}

// Entry prologue: the session and the cursor, or the error.
#define LV_SESSION()                                   \
    TSession* session = SessionOf(handle);             \
    if (session == nullptr)                            \
        return XmlErrorSession;
// Uses the variable that LV_SESSION declares, so it must come after it.
#define LV_CURSOR(text, name)                          \
    TCursor* name = CursorOf(*session, text);          \
    if (name == nullptr)                               \
        return session->Fail(XmlErrorCursor, ToUtf8(text));

}  // namespace

extern "C" {

int WINAPI envXMLCreateSession()
{
    const int handle = NextSession++;
    Sessions[handle] = std::make_unique<TSession>();
    return handle;
}

int WINAPI envXMLCloseSession(int handle)
{
    // Erasing the session destroys its documents and cursors, saved or not. A second close of the
    // same handle returns XmlErrorSession.
    return Sessions.erase(handle) ? 0 : XmlErrorSession;
}

int WINAPI envXMLCreateFile(int handle, const char* file, const char* declaration, const char* root,
                            const char* unused, char* cursor)
{
    (void)unused;
    LV_SESSION();
    const std::string name = ToUtf8(root);
    if (!ValidName(name))
        return session->Fail(XmlErrorName, ToUtf8(file), name);
    auto document = std::make_unique<TDocument>();
    document->File = ToUtf8(file);
    // Nothing is written to disk here. A declaration of version="1.0" and root Data give <?xml
    // version="1.0"?><Data/>. The root name was validated above because it is pasted into the
    // markup.
    const std::string head = "<?xml " + ToUtf8(declaration) + "?><" + name + "/>";
    if (!document->Xml.load_string(head.c_str(), pugi::parse_default | pugi::parse_declaration))
        return session->Fail(XmlErrorCreate, document->File, ToUtf8(declaration));
    // Read from the parsed declaration; the text is already UTF-8, so this affects only later
    // saves.
    document->Cp1251 = DeclaresCp1251(document->Xml);
    const pugi::xml_node top = document->Xml.document_element();
    const int id = session->NextDocument++;
    session->Documents[id] = std::move(document);
    PutOutput(cursor, NewCursor(*session, id, top));
    return 0;
}

int WINAPI envXMLOpenFile(int handle, const char* file, const char* unused, char* cursor)
{
    (void)unused;
    LV_SESSION();
    const std::string name = ToUtf8(file);
    std::string raw;
    bool tooLarge = false;
    if (!ReadWholeFile(name, raw, MaxDocumentBytes, tooLarge)) {
        if (tooLarge)
            return session->Fail(XmlErrorTooLarge, name, "", std::to_string(MaxDocumentBytes));
        return session->Fail(XmlErrorOpen, name, std::to_string(GetLastError()));
    }
    return ParseInto(*session, std::move(raw), name, cursor);
}

int WINAPI envXMLSaveFile(int handle, const char* cursorText, const char* mode, const char* file, int* saved)
{
    (void)mode;
    LV_SESSION();
    LV_CURSOR(cursorText, cursor);
    TDocument& document = *session->Documents[cursor->Document];
    // A null file means the remembered name. A document opened from a string has none, so saving
    // it that way fails with XmlErrorSave.
    const std::string name = file != nullptr ? ToUtf8(file) : document.File;
    if (name.empty() || !WriteWholeFile(name, DocumentText(document)))
        return session->Fail(XmlErrorSave, cursorText, name);
    // The new name is adopted only after the write succeeded, so a failed save leaves the old one
    // in place.
    if (file != nullptr)
        document.File = name;
    if (saved)
        *saved = 1;
    return 0;
}

int WINAPI envXMLOpenString(int handle, const char* text, const char* unused, char* cursor)
{
    (void)unused;
    LV_SESSION();
    // Scanning one byte past the limit is enough to detect excess, so the error reports 67108865
    // for any longer text.
    const std::size_t length = text ? strnlen(text, MaxDocumentBytes + 1) : 0;
    if (length > MaxDocumentBytes)
        return session->Fail(XmlErrorTooLarge, "", std::to_string(length), std::to_string(MaxDocumentBytes));
    // Texts from the program are code page 1251 unless they carry the mark.
    std::string raw(text ? text : "", length);
    // Text declaring windows-1251 is left alone because ParseInto converts it; converting here too
    // would encode it twice. Other unmarked text is converted even if it declares another
    // encoding. ParseInto then measures the UTF-8 size: 40 MiB of Cyrillic letters becomes 80 MiB
    // and is refused.
    if (!(raw.size() >= 3 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0) && !RawDeclaresCp1251(raw))
        raw = Convert(raw, 1251, CP_UTF8);
    return ParseInto(*session, std::move(raw), "", cursor);
}

int WINAPI envXMLSaveToString(int handle, const char* cursorText, const char* unused, HGLOBAL* out)
{
    (void)unused;
    LV_SESSION();
    LV_CURSOR(cursorText, cursor);
    if (out == nullptr)
        return session->Fail(XmlErrorArgument, cursorText, "");
    const TDocument& document = *session->Documents[cursor->Document];
    std::string text = DocumentText(document);
    // The returned string is in code page 1251 whatever the declaration says; DocumentText has
    // already converted documents with the flag set.
    if (!document.Cp1251)
        text = FromUtf8(text);
    // The caller receives the block and must free it with GlobalFree. Movable memory has to be
    // locked to get a pointer, and is unlocked again before it is handed over.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    char* p = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
    if (p == nullptr) {
        if (block)
            GlobalFree(block);
        return session->Fail(XmlErrorTooLarge, cursorText, std::to_string(text.size()), "");
    }
    std::memcpy(p, text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    *out = block;
    return 0;
}

int WINAPI envXMLCloseFile(int handle, const char* cursorText)
{
    LV_SESSION();
    LV_CURSOR(cursorText, cursor);
    // Copied first, because the loop below erases the caller's own cursor as well. Unsaved changes
    // are lost.
    const int document = cursor->Document;
    session->Documents.erase(document);
    for (auto it = session->Cursors.begin(); it != session->Cursors.end();)
        it = it->second.Document == document ? session->Cursors.erase(it) : std::next(it);
    return 0;
}

int WINAPI envXMLGetAttr(int handle, const char* cursorText, const char* name, char* value)
{
    LV_SESSION();
    LV_CURSOR(cursorText, cursor);
    const pugi::xml_attribute attribute = cursor->Node.attribute(ToUtf8(name).c_str());
    // A missing attribute is an error here, while an empty one succeeds with an empty text;
    // envXMLHasAttr tests for presence without an error.
    if (!attribute)
        return session->Fail(XmlErrorNoAttribute, cursorText, ToUtf8(name));
    PutOutput(value, FromUtf8(attribute.value()));
    return 0;
}

int WINAPI envXMLHasAttr(int handle, const char* cursorText, const char* name, int* present)
{
    LV_SESSION();
    LV_CURSOR(cursorText, cursor);
    if (present)
        *present = cursor->Node.attribute(ToUtf8(name).c_str()) ? 1 : 0;
    return 0;
}

int WINAPI envXMLPutAttr(int handle, const char* cursorText, const char* name, const char* value)
{
    LV_SESSION();
    LV_CURSOR(cursorText, cursor);
    const std::string attributeName = ToUtf8(name);
    if (!ValidName(attributeName))
        return session->Fail(XmlErrorName, cursorText, ToUtf8(name));
    // An existing attribute is changed in place and keeps its position; a new one goes last.
    pugi::xml_attribute attribute = cursor->Node.attribute(attributeName.c_str());
    if (!attribute)
        attribute = cursor->Node.append_attribute(attributeName.c_str());
    attribute.set_value(ToUtf8(value).c_str());
    return 0;
}

int WINAPI envXMLRemoveAttr(int handle, const char* cursorText, const char* name)
{
    LV_SESSION();
    LV_CURSOR(cursorText, cursor);
    if (!cursor->Node.remove_attribute(ToUtf8(name).c_str()))
        return session->Fail(XmlErrorNoAttribute, cursorText, ToUtf8(name));
    return 0;
}

int WINAPI envXMLAttrCount(int handle, const char* cursorText, int* count)
{
    LV_SESSION();
    LV_CURSOR(cursorText, cursor);
    int n = 0;
    for (pugi::xml_attribute a = cursor->Node.first_attribute(); a; a = a.next_attribute())
        ++n;
    if (count)
        *count = n;
    return 0;
}

int WINAPI envXMLAttrName(int handle, const char* cursorText, int index, char* name)
{
    LV_SESSION();
    LV_CURSOR(cursorText, cursor);
    pugi::xml_attribute a = cursor->Node.first_attribute();
    for (int i = 0; a && i < index; ++i)
        a = a.next_attribute();
    // A negative index leaves the loop on the first attribute, so it needs its own test. Indexes
    // start at 0.
    if (index < 0 || !a)
        return session->Fail(XmlErrorPosition, cursorText);
    PutOutput(name, FromUtf8(a.name()));
    return 0;
}

int WINAPI envXMLGetText(int handle, const char* cursorText, char* text)
{
    LV_SESSION();
    LV_CURSOR(cursorText, cursor);
    // Gives the first text or CDATA child, or an empty text if there is none; text after later
    // child elements is not included. Longer texts than 255 bytes can be fetched with
    // envXMLStoreToFile.
    PutOutput(text, FromUtf8(cursor->Node.text().get()));
    return 0;
}

int WINAPI envXMLPutText(int handle, const char* cursorText, const char* text)
{
    LV_SESSION();
    LV_CURSOR(cursorText, cursor);
    // Replaces that same first text child or adds one; child elements stay.
    if (!cursor->Node.text().set(ToUtf8(text).c_str()))
        return session->Fail(XmlErrorNoText, cursorText);
    return 0;
}

int WINAPI envXMLLoadFromFile(int handle, const char* cursorText, const char* what, const char* file,
                              const char* unused, int* done)
{
    (void)unused;
    LV_SESSION();
    LV_CURSOR(cursorText, cursor);
    std::string raw;
    bool tooLarge = false;
    // An unreadable file is reported through done with a return of 0; an oversized one is a
    // recorded error.
    if (!ReadWholeFile(ToUtf8(file), raw, MaxDocumentBytes, tooLarge)) {
        if (done)
            *done = 0;
        return tooLarge ? session->Fail(XmlErrorTooLarge, ToUtf8(file), "", std::to_string(MaxDocumentBytes)) : 0;
    }
    // The contents are taken as code page 1251, whatever the document declares. The value is set
    // through c_str(), so it ends at the first zero byte.
    const std::string value = Convert(raw, 1251, CP_UTF8);
    const std::string target = what ? what : "";
    // A null or empty what, or "text" in any case, selects the node's text; anything else is an
    // attribute name.
    if (target.empty() || UpperEquals(target, "TEXT"))
        cursor->Node.text().set(value.c_str());
    else if (ValidName(ToUtf8(what))) {
        pugi::xml_attribute a = cursor->Node.attribute(ToUtf8(what).c_str());
        (a ? a : cursor->Node.append_attribute(ToUtf8(what).c_str())).set_value(value.c_str());
    } else
        return session->Fail(XmlErrorName, cursorText, ToUtf8(what));
    if (done)
        *done = 1;
    return 0;
}

int WINAPI envXMLStoreToFile(int handle, const char* cursorText, const char* what, const char* file,
                             const char* unused, int* done)
{
    (void)unused;
    LV_SESSION();
    LV_CURSOR(cursorText, cursor);
    const std::string target = what ? what : "";
    // A missing attribute yields an empty value and so an empty file.
    const std::string value = target.empty() || UpperEquals(target, "TEXT")
                                  ? cursor->Node.text().get()
                                  : cursor->Node.attribute(ToUtf8(what).c_str()).value();
    const bool ok = WriteWholeFile(ToUtf8(file), FromUtf8(value));
    // A failed write shows only in done; the return value is 0 either way.
    if (done)
        *done = ok ? 1 : 0;
    return 0;
}

int WINAPI envXMLMoveByName(int handle, const char* cursorText, const char* name, int* moved)
{
    LV_SESSION();
    LV_CURSOR(cursorText, cursor);
    // Takes the first child of that name. If there is none, the cursor stays, moved is 0 and the
    // call still succeeds.
    const pugi::xml_node child = cursor->Node.child(ToUtf8(name).c_str());
    if (child)
        cursor->Node = child;
    if (moved)
        *moved = child ? 1 : 0;
    return 0;
}

int WINAPI envXMLMoveByPos(int handle, const char* cursorText, int position, int* moved)
{
    LV_SESSION();
    LV_CURSOR(cursorText, cursor);
    const pugi::xml_node child = position >= 0 ? ElementAt(cursor->Node, position) : pugi::xml_node();
    if (child)
        cursor->Node = child;
    if (moved)
        *moved = child ? 1 : 0;
    return 0;
}

int WINAPI envXMLMoveTo(int handle, const char* cursorText, int code, int* moved)
{
    LV_SESSION();
    LV_CURSOR(cursorText, cursor);
    const pugi::xml_node node = cursor->Node;
    const pugi::xml_node parent = node.parent();
    // At the root element the parent and sibling moves find no target, which keeps cursors off the
    // document node and anything beside the root.
    const bool atRoot = parent.type() == pugi::node_document;
    pugi::xml_node target;
    switch (code) {
    case XmlMoveRoot: target = session->Documents[cursor->Document]->Xml.document_element(); break;
    case XmlMoveFirstChild: target = node.find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; }); break;
    case XmlMoveLastChild:
        // The break inside the loop ends the search; the one after it leaves the switch.
        for (pugi::xml_node n = node.last_child(); n; n = n.previous_sibling())
            if (n.type() == pugi::node_element) { target = n; break; }
        break;
    case XmlMoveParent: target = atRoot ? pugi::xml_node() : parent; break;
    case XmlMovePrevious:
        for (pugi::xml_node n = node.previous_sibling(); n && !atRoot; n = n.previous_sibling())
            if (n.type() == pugi::node_element) { target = n; break; }
        break;
    case XmlMoveNext:
        for (pugi::xml_node n = node.next_sibling(); n && !atRoot; n = n.next_sibling())
            if (n.type() == pugi::node_element) { target = n; break; }
        break;
    case XmlMoveFirstSibling:
        // The target may be the node itself: an only child gives moved 1 here but 0 for
        // XmlMovePrevious.
        if (!atRoot) target = ElementAt(parent, 0);
        break;
    case XmlMoveLastSibling:
        for (pugi::xml_node n = parent.last_child(); n && !atRoot; n = n.previous_sibling())
            if (n.type() == pugi::node_element) { target = n; break; }
        break;
    default: return session->Fail(XmlErrorMoveCode, cursorText, std::to_string(code));
    }
    if (target)
        cursor->Node = target;
    if (moved)
        *moved = target ? 1 : 0;
    return 0;
}

int WINAPI envXMLInsertNode(int handle, const char* cursorText, const char* name, int position)
{
    LV_SESSION();
    LV_CURSOR(cursorText, cursor);
    const std::string nodeName = ToUtf8(name);
    if (!ValidName(nodeName))
        return session->Fail(XmlErrorName, cursorText, ToUtf8(name));
    // The new node would be one level deeper, so a parent at 256 is refused and 257 is reported.
    if (Depth(cursor->Node) >= MaxDepth)
        return session->Fail(XmlErrorTooDeep, cursorText, std::to_string(Depth(cursor->Node) + 1),
                             std::to_string(MaxDepth));
    pugi::xml_node child;
    // With two element children, 0 and 1 insert before them and a negative position appends, but 2
    // is an error rather than an append.
    if (position < 0)
        child = cursor->Node.append_child(nodeName.c_str());
    else if (const pugi::xml_node before = ElementAt(cursor->Node, position))
        child = cursor->Node.insert_child_before(nodeName.c_str(), before);
    else
        return session->Fail(XmlErrorPosition, cursorText);
    // The cursor moves to the new node, so repeated inserts nest unless the caller moves back.
    cursor->Node = child;
    return 0;
}

int WINAPI envXMLRemoveNode(int handle, const char* cursorText)
{
    LV_SESSION();
    LV_CURSOR(cursorText, cursor);
    // Node and parent are copied because the loop below also changes this cursor.
    const pugi::xml_node node = cursor->Node;
    pugi::xml_node parent = node.parent();
    if (parent.type() == pugi::node_document)
        return session->Fail(XmlErrorPosition, cursorText);
    // Cursors inside the removed branch go to its parent.
    for (auto& entry : session->Cursors)
        if (entry.second.Document == cursor->Document && Within(entry.second.Node, node))
            entry.second.Node = parent;
    // Must follow the loop, since removal frees the branch and Within would then walk through
    // freed nodes.
    parent.remove_child(node);
    return 0;
}

int WINAPI envXMLGetNodeCount(int handle, const char* cursorText, int* count)
{
    LV_SESSION();
    LV_CURSOR(cursorText, cursor);
    int n = 0;
    for (pugi::xml_node c = cursor->Node.first_child(); c; c = c.next_sibling())
        n += c.type() == pugi::node_element ? 1 : 0;
    if (count)
        *count = n;
    return 0;
}

int WINAPI envXMLGetNodeName(int handle, const char* cursorText, int index, char* name)
{
    LV_SESSION();
    LV_CURSOR(cursorText, cursor);
    // A negative index asks for the name of the cursor's own node.
    const pugi::xml_node node = index < 0 ? cursor->Node : ElementAt(cursor->Node, index);
    if (!node)
        return session->Fail(XmlErrorPosition, cursorText);
    PutOutput(name, FromUtf8(node.name()));
    return 0;
}

int WINAPI envXMLCopyNodes(int handle, const char* targetText, const char* sourceText, int n)
{
    LV_SESSION();
    LV_CURSOR(targetText, target);
    LV_CURSOR(sourceText, source);
    // The nodes are collected before anything is copied. When target and source are the same node,
    // the appended copies would otherwise extend the list being walked. A negative n takes all
    // element children.
    std::vector<pugi::xml_node> copies;
    if (n >= 0) {
        const pugi::xml_node one = ElementAt(source->Node, n);
        if (!one)
            return session->Fail(XmlErrorPosition, sourceText);
        copies.push_back(one);
    } else
        for (pugi::xml_node c = source->Node.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element)
                copies.push_back(c);
    // A node cannot be copied into itself.
    for (const pugi::xml_node& c : copies)
        if (Within(target->Node, c))
            return session->Fail(XmlErrorArgument, targetText, sourceText);
    const int depth = Depth(target->Node);
    for (const pugi::xml_node& c : copies)
        if (depth + 1 + DeepestBelow(c) > MaxDepth)
            return session->Fail(XmlErrorTooDeep, targetText, std::to_string(depth + 1 + DeepestBelow(c)),
                                 std::to_string(MaxDepth));
    for (const pugi::xml_node& c : copies)
        target->Node.append_copy(c);
    return 0;
}

int WINAPI envXMLCloneCursor(int handle, const char* cursorText, char* clone)
{
    LV_SESSION();
    LV_CURSOR(cursorText, cursor);
    const TCursor copy = *cursor;
    // The clone starts at the same node and then moves independently.
    PutOutput(clone, NewCursor(*session, copy.Document, copy.Node));
    return 0;
}

int WINAPI envXMLGetLastError(int handle, char* cursor, char* extra1, char* extra2)
{
    TSession* session = SessionOf(handle);
    if (session == nullptr)
        return -1;
    // Reading the error does not clear it. The first text is not necessarily a cursor; several
    // failures store a file name there.
    PutOutput(cursor, FromUtf8(session->ErrorTexts[0]));
    PutOutput(extra1, FromUtf8(session->ErrorTexts[1]));
    PutOutput(extra2, FromUtf8(session->ErrorTexts[2]));
    return session->ErrorKind;
}

}  // extern "C"
