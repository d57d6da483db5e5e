/*
 * Converts blanks between the binary file and XML, writes their formulae as plain text and exports
 * a list of blank headers as XML. Each conversion goes through a TBlankModel in memory: the binary
 * side loads or stores it through a file stream, the XML side walks it with a cursor, section by
 * section. Conversion, import and list export share one session flag and fail at once when another
 * of them is running; the text export does not take it. Import works on the target file itself, so
 * it backs up an existing blank first and restores it on failure.
 */
#include "blanks/model/blank_xml_file.h"

#include <windows.h>

#include <cstdio>
#include <string_view>

#include "blanks/model/blank_model.h"
#include "blanks/model/blank_xml_cursor.h"
#include "blanks/model/plugin_xml_cursor.h"
#include "core/buf_file_stream.h"
#include "core/path_names.h"
#include "core/text_file_stream.h"

// Optional hook that may change the path an import writes to. An empty answer cancels the import
// before any file is touched.
std::function<std::string(const std::string& name)> ResolveBlankTarget;

namespace {

// Longest text, in bytes, of a line in either direction; the file names in the list export are cut
// to it too.
constexpr std::size_t kLineLimit = 255;

// One conversion, import or list export at a time.
bool sessionActive = false;

// Holds the session flag for the length of a scope. Only the instance that found the flag clear
// resets it, so a refused second session does not end the first. Callers must ask Owner before
// they work.
class TXmlSession {
public:
    TXmlSession() : owner_(!sessionActive) { sessionActive = true; }
    ~TXmlSession()
    {
        if (owner_)
            sessionActive = false;
    }
    // A copy of an owner would reset the flag when destroyed, while the first session is still
    // running.
    TXmlSession(const TXmlSession&) = delete;
    TXmlSession& operator=(const TXmlSession&) = delete;
    // False when another session was running.
    bool Owner() const { return owner_; }

private:
    bool owner_;
};

struct TXmlType {
    std::string_view Name;
    int Kind;
};
// Maps the "type" attribute of an object to the element kind. Input and output fields share one
// kind.
constexpr TXmlType kTypes[] = {
    {"frame", kKindFrame}, {"input field", kKindField}, {"output field", kKindField}, {"page_break", kKindPageBreak},
    {"image", kKindImage}, {"chart", kKindChart},       {"button", kKindButton},      {"checkbox", kKindCheckbox},
};

std::string LineText(const std::string& text)
{
    // Cutting comes before trimming, so spaces left at the cut go too. For "ab  " the last other
    // character is at 1 and the erase starts at 2. A line of spaces alone gives npos, which wraps
    // to 0 when 1 is added, and the line becomes empty.
    std::string line = text.substr(0, kLineLimit);
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

// An empty list still writes its section element. LoadLines finds no line in it and leaves the
// reader's list as it was.
bool StoreLines(TBlankXmlCursor& cursor, std::string_view section, const std::vector<TTextLine>& lines)
{
    if (!cursor.BeginElement(section))
        return false;
    for (const TTextLine& line : lines)
        if (!cursor.BeginElement("line") || !cursor.PutText(LineText(line.Text())) || !cursor.EndElement())
            return false;
    return cursor.EndElement();
}

// The lines of a section replace the list when there is at least one.
bool LoadLines(TBlankXmlCursor& cursor, std::string_view section, std::vector<TTextLine>& lines)
{
    if (!cursor.FindChild(section))
        return true;
    if (cursor.FindChild("line")) {
        // The lines gather in a separate list, so a text that cannot be read leaves the blank's
        // own lines untouched.
        std::vector<TTextLine> read;
        do {
            std::string text;
            if (!cursor.GetText(text))
                return false;
            read.emplace_back(std::string_view(text).substr(0, kLineLimit));
        } while (cursor.NextSibling());
        lines = std::move(read);
        // NextSibling stays on the same level, so one step leaves the last line, however many
        // there were; the step below leaves the section.
        if (!cursor.EndElement())
            return false;
    }
    return cursor.EndElement();
}

// Null covers a file that does not open as well as one that does not load. The stream is closed
// before the result is returned, so the file can be rewritten afterwards, as the import does.
std::unique_ptr<TBlankModel> LoadBinaryBlank(const std::string& file)
{
    TBufFileStream* stream = TBufFileStream::Init(ShortStr(file), FileModeRead | FileFlagNoRetry);
    if (stream == nullptr)
        return nullptr;
    auto blank = std::make_unique<TBlankModel>(std::make_unique<TBlankEditorElementFactory>());
    const bool ok = stream->Status == StreamOk && blank->LoadBinary(*stream) == 0;
    CloseStream(stream);
    return ok ? std::move(blank) : nullptr;
}

bool StoreBinaryBlank(TBlankModel& blank, const std::string& file)
{
    TBufFileStream* stream = TBufFileStream::Init(ShortStr(file), FileModeCreate | FileFlagNoRetry);
    if (stream == nullptr)
        return false;
    // StoreBinary answers true on failure, hence the negation. It does not report every write
    // error itself, so the status is checked again after it.
    const bool ok = stream->Status == StreamOk && !blank.StoreBinary(*stream) && stream->Status == StreamOk;
    CloseStream(stream);
    return ok;
}

bool FileExists(const std::string& file)
{
    const DWORD attributes = GetFileAttributesA(file.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string WithExtension(const std::string& name, const std::string& extension)
{
    ShortStr out;
    DefaultFileExt(ShortStr(name), ShortStr(extension), out);
    return out.Str();
}

std::string FullPath(const std::string& name)
{
    ShortStr out;
    ExpandPath(ShortStr(name), out);
    return out.Str();
}

} // namespace

bool XmlBlankSessionActive() { return sessionActive; }

// Each element is left before the next begins, which keeps the sections side by side under the
// root. LoadBlankXml looks for them by the same names; the tail words have no section.
bool StoreBlankXml(TBlankModel& blank, TBlankXmlCursor& cursor)
{
    if (!cursor.BeginElement("header") || !blank.Header.StoreXml(cursor) || !cursor.EndElement()
        || !StoreLines(cursor, "text", blank.Lines) || !cursor.BeginElement("objects"))
        return false;
    for (const auto& element : blank.Elements)
        if (!cursor.BeginElement("object") || !element->StoreXml(cursor) || !cursor.EndElement())
            return false;
    if (!cursor.EndElement() || !cursor.BeginElement("events"))
        return false;
    for (const auto& event : blank.Events)
        if (!cursor.BeginElement("event") || !event->StoreXml(cursor) || !cursor.EndElement())
            return false;
    return cursor.EndElement() && StoreLines(cursor, "formulae", blank.Formulae);
}

// Makes an element of the right kind but reads no content; the caller does that with LoadXml.
// Null, for a missing or unknown type, makes the caller skip the object.
std::unique_ptr<TBlankElement> BlankElementFromXml(TBlankModel& blank, TBlankXmlCursor& cursor)
{
    std::string type;
    if (!cursor.GetAttr("type", type))
        return nullptr;
    for (const TXmlType& known : kTypes) {
        if (known.Name != type)
            continue;
        return blank.Factory().CreateElement(&blank, known.Kind, 0);
    }
    return nullptr;
}

// Meant for a freshly loaded empty blank: events are appended to those already there, and a
// missing section leaves what the blank holds. An object or event that does not load is skipped.
// FindChild and NextSibling also answer false after an error, so the caller must check the cursor
// once more, as the import does.
bool LoadBlankXml(TBlankModel& blank, TBlankXmlCursor& cursor)
{
    if (cursor.FindChild("header") && (!blank.Header.LoadXml(cursor) || !cursor.EndElement()))
        return false;
    if (!LoadLines(cursor, "text", blank.Lines))
        return false;
    if (cursor.FindChild("objects")) {
        if (cursor.FindChild("object")) {
            do {
                std::unique_ptr<TBlankElement> element = BlankElementFromXml(blank, cursor);
                if (element != nullptr && element->LoadXml(cursor))
                    blank.AddElement(std::move(element));
            } while (cursor.NextSibling());
            if (!cursor.EndElement())
                return false;
        }
        if (!cursor.EndElement())
            return false;
    }
    if (cursor.FindChild("events")) {
        if (cursor.FindChild("event")) {
            do {
                auto event = std::make_unique<TBlankEvent>();
                if (event->LoadXml(cursor))
                    blank.Events.push_back(std::move(event));
            } while (cursor.NextSibling());
            if (!cursor.EndElement())
                return false;
        }
        if (!cursor.EndElement())
            return false;
    }
    if (!LoadLines(cursor, "formulae", blank.Formulae))
        return false;
    // Keeps at least one page line in the blank.
    if (blank.Lines.empty())
        blank.Lines.emplace_back();
    return true;
}

std::string MakeTargetFileName(const std::string& source, const std::string& target, const std::string& extension)
{
    if (target.empty()) {
        ShortStr out;
        ForceFileExt(ShortStr(source), ShortStr(extension), out);
        return out.Str();
    }
    // A drive colon or a leading double backslash marks a path of its own. Any other target is
    // joined to the folder of the source: "out" beside a source in C:\Blanks becomes C:\Blanks\out
    // before the extension step.
    if (target.find(':') != std::string::npos || target.rfind("\\\\", 0) == 0)
        return WithExtension(target, extension);
    ShortStr folder, name, ext;
    SplitPathParts(ShortStr(source), folder, ShortStr::MaxLength, name, ShortStr::MaxLength, ext, ShortStr::MaxLength);
    std::string inFolder = folder.Str();
    // An empty folder gets no backslash, as that would turn a plain name into a path from the
    // drive's root.
    if (!inFolder.empty() && inFolder.back() != '\\')
        inFolder += '\\';
    return WithExtension(inFolder + target, extension);
}

bool ConvertBlankToXml(const std::string& blankFile, const std::string& target)
{
    TXmlSession session;
    if (!session.Owner())
        return false;
    std::unique_ptr<TBlankModel> blank = LoadBinaryBlank(blankFile);
    if (blank == nullptr)
        return false;
    const std::string xmlFile = MakeTargetFileName(blankFile, target, "XML");
    auto cursor = TPluginXmlCursor::CreateDocument(ShortStr(xmlFile), ShortStr("blank"));
    if (cursor == nullptr || cursor->Failed())
        return false;
    // Save runs only when every section was written, so a failed conversion does not save its
    // document.
    return StoreBlankXml(*blank, *cursor) && cursor->Save();
}

bool ImportBlankFromXml(const std::string& xmlFile, const std::string& target, bool overwrite)
{
    TXmlSession session;
    if (!session.Owner())
        return false;
    // The source is expanded before the target is derived from it, so an imported blank without a
    // given folder lands beside the XML file.
    const std::string source = FullPath(WithExtension(xmlFile, "XML"));
    std::string blankFile = MakeTargetFileName(source, target, "BLW");
    if (ResolveBlankTarget)
        blankFile = ResolveBlankTarget(blankFile);
    if (blankFile.empty() || !FileExists(source))
        return false;
    std::string backup;
    if (FileExists(blankFile)) {
        if (!overwrite)
            return false;
        ShortStr name;
        ForceFileExt(ShortStr(blankFile), ShortStr("BAK"), name);
        backup = name.Str();
        // The copy is made before the blank is touched, and without it the import stops. FALSE
        // lets it replace an older backup.
        if (!CopyFileA(blankFile.c_str(), backup.c_str(), FALSE))
            return false;
    }
    // Opened before the blank file is created, so a document that cannot be opened leaves an
    // existing blank as it was.
    auto cursor = TPluginXmlCursor::OpenDocument(ShortStr(source));
    if (cursor == nullptr || cursor->Failed())
        return false;
    TBlankHeader header("", "");
    // The callback answers false, meaning no refusal: the overwrite question was settled above.
    bool ok = CreateBlankFile(header, blankFile, [] { return false; });
    if (ok) {
        // The empty blank is loaded first, then the document read into it
        // and the file rewritten: the order a blank view keeps.
        std::unique_ptr<TBlankModel> blank = LoadBinaryBlank(blankFile);
        // The file is rewritten only after the document was read without a cursor error; until
        // then it holds the empty blank.
        ok = blank != nullptr && LoadBlankXml(*blank, *cursor) && !cursor->Failed() && StoreBinaryBlank(*blank, blankFile);
    }
    // A failed import leaves no half-made blank; a blank it replaced comes
    // back from its copy.
    if (!ok && backup.empty())
        DeleteFileA(blankFile.c_str());
    else if (!ok)
        CopyFileA(backup.c_str(), blankFile.c_str(), FALSE);
    return ok;
}

bool ExportBlankToText(const std::string& blankFile, const std::string& target)
{
    std::unique_ptr<TBlankModel> blank = LoadBinaryBlank(blankFile);
    if (blank == nullptr)
        return false;
    const std::string textFile = MakeTargetFileName(blankFile, target, "TXT");
    TTextFileStream* stream = TTextFileStream::Init(ShortStr(textFile), FileModeCreate | FileFlagNoRetry, false);
    if (stream == nullptr)
        return false;
    bool ok = stream->Status == StreamOk;
    // After the first failed write, ok keeps the remaining lines from being written. Unlike the
    // XML form, trailing spaces are kept.
    for (const TTextLine& line : blank->Formulae)
        ok = ok && stream->WriteLineCr(ShortStr(std::string_view(line.Text()).substr(0, kLineLimit)));
    ok = ok && stream->Status == StreamOk;
    CloseStream(stream);
    return ok;
}

bool BlankListToXml(const std::string& file, const std::vector<TBlankListEntry>& list)
{
    TXmlSession session;
    if (!session.Owner())
        return false;
    auto cursor = TPluginXmlCursor::CreateDocument(ShortStr(file), ShortStr("list"));
    if (cursor == nullptr || cursor->Failed())
        return false;
    for (const TBlankListEntry& entry : list) {
        // One entry without a header fails the whole export, and nothing is saved, not even the
        // entries before it.
        if (entry.Header == nullptr)
            return false;
        if (!cursor->BeginElement("blank")
            || !cursor->SetAttr("filename", std::string_view(entry.FileName).substr(0, kLineLimit))
            || !cursor->BeginElement("header") || !entry.Header->StoreXml(*cursor) || !cursor->EndElement()
            || !cursor->EndElement())
            return false;
    }
    return cursor->Save();
}
