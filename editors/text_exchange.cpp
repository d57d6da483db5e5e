// Plain text formats of the text exchange.
#include "editors/text_exchange.h"

#include <windows.h>

#include <algorithm>
#include <typeinfo>

#include "blanks/archive/byte_stream.h"
#include "blanks/dialogs/export_option_dialogs.h"
#include "blanks/editor/blank_editor.h"
#include "blanks/editor/stream_lines.h"
#include "blanks/list/blank_files.h"
#include "blanks/model/blank_texts.h"
#include "blanks/model/document_model.h"
#include "blanks/viewer/field_element_view.h"
#include "blanks/viewer/viewing_machine.h"
#include "core/buf_file_stream.h"
#include "core/code_page.h"
#include "core/file_swap.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "editors/dos_blank.h"
#include "editors/framed_text.h"
#include "reports/page_view.h"

namespace {

constexpr std::uint16_t kTextAppendOrReplace = 10322;  // "Файл %s существует. Заменить, а не дописать?"
constexpr std::uint16_t kTextBlankExtension = 10018;   // "BLW"

// A folder of that name counts as existing too, since any readable attributes are accepted.
bool FileExists(const std::string& name) { return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A blank editor keeps at least one formulae line.
void PackBlankLists(TDocumentModel& document)
{
    // Packing comes first and the blank formula is added after it, so the added line is not itself
    // subject to the packing. Documents that are not blanks are just packed.
    document.PackLists();
    if (auto* blank = dynamic_cast<TBlankModel*>(&document); blank && blank->Formulae.empty())
        blank->Formulae.emplace_back(" ");
}

}  // namespace

// The line is inserted even when it did not fit, as an empty one, so the lines after it keep their
// numbers. The result tells the caller that text was lost.
bool AppendTextLine(std::string text, std::vector<TTextLine>& lines, int index, bool expandTabs)
{
    bool kept = true;
    if (expandTabs && text.find('\t') != std::string::npos) {
        std::string expanded;
        // Each tab becomes eight blanks wherever it stands, without regard to tab stops: "a", tab,
        // "b" gives 10 characters.
        for (char ch : text)
            expanded += ch == '\t' ? std::string(8, ' ') : std::string(1, ch);
        if (expanded.size() > kStreamLineLimit) {
            expanded.resize(kStreamLineLimit);
            kept = false;
        }
        text = std::move(expanded);
    }
    // Tested after the tabs are expanded, because they can push a line over the limit: 250
    // characters and one tab make 258 and the line is emptied. 253 characters are still kept, 254
    // are not.
    if (text.size() > kLongestTextLine) {
        text.clear();
        kept = false;
    }
    // A negative index must be caught before the cast, which would turn it into a huge number. An
    // index equal to the line count inserts at the end as well.
    const auto at = index < 0 || static_cast<std::size_t>(index) > lines.size()
                        ? lines.end()
                        : lines.begin() + index;
    lines.insert(at, TTextLine(text));
    return kept;
}

bool ReadTextLines(TBaseStream& stream, TDocumentModel& document, bool dos, bool& cut)
{
    cut = false;
    stream.Seek(0);
    document.Clear();
    document.LongestLine = 0;
    std::string line;
    bool end = false;
    while (!end && ReadStreamLine(stream, line, end)) {
        // Measured on the line as read, before tabs are expanded or an overlong line is emptied,
        // so LongestLine can differ from the longest line stored.
        document.LongestLine = std::max<std::int32_t>(document.LongestLine, static_cast<std::int32_t>(line.size()));
        if (dos)
            OemToAnsiBytes(line.data(), line.size());
        // One lost line is enough to set cut, and the reading goes on with the next.
        if (!AppendTextLine(line, document.Lines, -1, true))
            cut = true;
    }
    document.Modified = true;
    document.PackLists();
    return true;
}

bool WriteTextLines(TBaseStream& stream, const TDocumentModel& document, bool dos)
{
    stream.Seek(0);
    for (const TTextLine& line : document.Lines) {
        // The whole line and its end, whatever its length: a cut line end
        // would join it with the next line.
        std::string text = line.Text().substr(0, kStreamLineLimit);
        if (dos)
            AnsiToOemBytes(text.data(), text.size());
        // Added after the code page conversion and after the cut to kStreamLineLimit, so neither
        // can touch the line end.
        text += "\r\n";
        if (!stream.WriteOk(text.data(), static_cast<std::uint16_t>(text.size())))
            return false;
    }
    // No closing NUL byte after the last line: read back, it would come in
    // as one more, empty line each time the file goes round.
    stream.Truncate();
    return stream.Status == StreamOk;
}

std::unique_ptr<TTextExchange> TTextExchange::CreateWithOptions(TUniversalEditor& window, const std::string& fileName,
                                                                std::uint16_t mode, int& openResult,
                                                                const TExchangeOptions& options)
{
    openResult = orOpened;
    if (fileName.empty())
        return nullptr;
    bool append = false;
    // The question has to come before Create, which makes a file that is not there: asked
    // afterwards, every file would seem to exist.
    if (options.AskOverwrite && FileExists(fileName)) {
        std::string question = ResText(kTextAppendOrReplace);
        if (const auto at = question.find("%s"); at != std::string::npos)
            question.replace(at, 2, fileName);
        const int answer = ShowMessageBox(&window, question, BoxWarning | BoxYesNoCancel);
        if (answer == IDCANCEL)
            return nullptr;
        append = answer == IDNO;
    }
    std::unique_ptr<TTextExchange> job = Create(window.Document, fileName, mode, openResult);
    if (!job)
        return nullptr;
    // Create knows just a document. The window and the options are set here, before Run, because
    // the framed text, import and picture formats refuse to work without a window.
    job->Window = &window;
    job->FileName = fileName;
    job->Options = options;
    if (append && openResult == orOpened) {
        job->Stream->Seek(job->Stream->Size());
        job->Stream->ResetStatus();
    }
    return job;
}

// Tries the asked mode first, then reading, then creating, and the order matters: creating comes
// last so that a file which can be read is not replaced. A newly created file reports orOpened
// like one opened as asked; orReadOnly is the sign for callers that want to write.
std::unique_ptr<TTextExchange> TTextExchange::Create(TDocumentModel& document, const std::string& fileName,
                                                     std::uint16_t mode, int& openResult)
{
    openResult = orOpened;
    const ShortStr name(fileName);
    TBufFileStream* stream = TBufFileStream::Init(name, mode | FileFlagNoRetry);
    if (!stream) {
        stream = TBufFileStream::Init(name, FileModeRead | FileFlagNoRetry);
        if (stream)
            openResult = orReadOnly;
        else
            stream = TBufFileStream::Init(name, FileModeCreate | FileFlagNoRetry);
    }
    if (!stream)
        return nullptr;
    auto job = std::unique_ptr<TTextExchange>(new TTextExchange(document, stream));
    job->FileName = fileName;
    return job;
}

TTextExchange::~TTextExchange()
{
    // An exception leaving a destructor would end the program, so it is stopped here.
    try {
        CloseStream(Stream);
    } catch (...) {
        // A failed write-back was reported by the stream itself.
    }
}

bool TTextExchange::Run(int format)
{
    if (!Stream)
        return false;
    switch (format) {
    case xfReadWindows:
    case xfReadDos: return ReadLines(format == xfReadDos);
    case xfWriteWindows:
    case xfWriteDos: return WriteTextLines(*Stream, Document, format == xfWriteDos);
    case xfFramedText: return WriteFramedText();
    case xfDosBlank: return ImportDosBlank();
    case xfWindowsBlank: return ImportWindowsBlank();
    case xfPicture: return ExportBlankImage();
    default: return false;
    }
}

bool TTextExchange::ReadLines(bool dos)
{
    // A blank's formulae go with its text.
    if (auto* blank = dynamic_cast<TBlankModel*>(&Document))
        blank->Formulae.clear();
    // Reset before the read, because the document's old contents are cleared in it and the window
    // must not go on using an element of the old text.
    if (Window)
        Window->CurrentElement = nullptr;
    const bool read = ReadTextLines(*Stream, Document, dos, LinesCut);
    PackBlankLists(Document);
    return read;
}

bool TTextExchange::WriteFramedText()
{
    // Only a filled blank knows its fields' values.
    if (!Window || typeid(*Window) != typeid(TViewingMachine))
        return false;
    const int style = AskGraphicsConversion(Window, Options.ToAnsi ? 1 : 0, Options.AskFrameStyle);
    // Called for the fields of the document to put their values into the text. Elements shown by
    // other classes than TFieldElementView leave the text as it is.
    const TFieldOverlay overlay = [](const TBlankElement& field, std::string& text, int line) {
        if (auto* view = dynamic_cast<const TFieldElementView*>(&field))
            const_cast<TFieldElementView*>(view)->OverlayLineText(text, line);
    };
    // The leading :: picks the free function; the plain name would find this parameterless method
    // instead.
    return ::WriteFramedText(*Stream, Document, style, Options.ToAnsi, overlay);
}

bool TTextExchange::ImportDosBlank()
{
    auto* editor = dynamic_cast<TBlankEditor*>(Window);
    if (!editor || editor->FileName.empty() || FileName.empty())
        return false;
    ShortStr folder, name, blankName;
    ExtractDirPart(ShortStr(editor->FileName), folder);
    AddBackslash(folder, folder);
    ExtractNamePart(ShortStr(FileName), name);
    ForceFileExt(name, LoadResString(kTextBlankExtension), blankName);
    // The new blank lies in the folder of the blank being edited and takes the name of the
    // imported file: editing "C:\FORMS\A.BLW" and importing "D:\OLD\BILL.TXT" gives
    // "C:\FORMS\BILL.BLW".
    const std::string newName = folder.Str() + blankName.Str();
    // The new blank may not replace a blank the user keeps.
    if (!CreateBlankFile(editor->Blank.Header, newName, [&] { return RefuseBlankOverwrite(newName, true); }))
        return false;
    // From here on the window stands for the new file. The change comes after CreateBlankFile
    // succeeded, so a refusal leaves the window with its old blank.
    editor->FileName = newName;
    editor->CurrentElement = nullptr;
    editor->Blank.Formulae.clear();
    bool cut = false;
    // Read without the DOS conversion, so ConvertDosBlank gets the characters as they are in the
    // file. Lines that were too long are noted in the local cut, and LinesCut stays unset.
    if (!ReadTextLines(*Stream, Document, false, cut))
        return false;
    ConvertDosBlank(editor->Blank);
    PackBlankLists(Document);
    editor->ElementsChanged();
    // The converted text exists just in the editor so far, so it is marked as changed.
    editor->SetModified(true);
    return true;
}

bool TTextExchange::ImportWindowsBlank()
{
    auto* editor = dynamic_cast<TBlankEditor*>(Window);
    if (!editor || editor->FileName.empty() || FileName.empty())
        return false;
    if (RefuseBlankOverwrite(editor->FileName, true))
        return false;
    std::vector<std::uint8_t> bytes;
    {
        // A blank that does not read leaves this one as it is.
        TBlankModel probe;
        if (!ReadWholeFile(FileName, bytes))
            return false;
        TByteStream check(bytes);
        if (probe.LoadBinary(check) != 0) {
            ShowErrorBox(editor, probe.FailureText());
            return false;
        }
    }
    // Copied before Clear and put back after the template is read, so the blank keeps its own
    // header while the contents come from the other file.
    const TBlankHeader header = editor->Blank.Header;
    editor->Blank.Clear();
    editor->Blank.Formulae.clear();
    editor->Blank.Events.clear();
    editor->CurrentElement = nullptr;
    // The chosen blank's own font, or the default one when it names none.
    editor->ResetEditorFont();
    // Uses the bytes already checked by the probe, so the file is not read a second time between
    // the check and the import.
    const bool read = editor->ReadBlankTemplate(bytes, false, true);
    editor->Blank.Header = header;
    PackBlankLists(Document);
    editor->ElementsChanged();
    return read;
}

bool TTextExchange::ExportBlankImage()
{
    if (!Window)
        return false;
    const auto* editor = dynamic_cast<const TBlankEditor*>(Window);
    const std::string title = editor ? BlankTitleText(editor->Blank.Header) : std::string();
    TPageBitmap printout(Window, title.c_str());
    TBlankExportParams params;
    // A first pass over page 1 finds the number of pages, which the parameter dialog needs before
    // the user can choose one. Without at least one page there is nothing to export.
    if (!printout.Render(Stream, 1, ExportResolutionDpi(0), true, &params.PageCount) || params.PageCount < 1)
        return false;
    if (!AskBlankExportParams(Window, params))
        return false;
    // The picture is written from the start and the file cut behind it.
    return printout.Render(Stream, params.Page, ExportResolutionDpi(params.Resolution), params.Depth == 0, nullptr);
}

bool RunTextExchange(TUniversalEditor& window, const std::string& fileName, std::uint16_t mode, int format,
                     const TExchangeOptions& options)
{
    int opened = orOpened;
    std::unique_ptr<TTextExchange> job = TTextExchange::CreateWithOptions(window, fileName, mode, opened, options);
    if (!job)
        return false;
    // The formats that write to the job's stream. A new one must be added here, or it would run on
    // a file opened just for reading. The two blank imports are left out, since a read-only source
    // is enough for them.
    const bool writes = format == xfWriteWindows || format == xfWriteDos || format == xfFramedText || format == xfPicture;
    if (writes && opened != orOpened)
        return false;
    return job->Run(format);
}
