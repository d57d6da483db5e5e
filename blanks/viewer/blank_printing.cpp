// Printing a filled blank, its page settings for scripts and the print
// script of the outside print program.
#include "blanks/viewer/blank_printing.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "blanks/editor/element_mask.h"
#include "blanks/elements/frame_element.h"
#include "blanks/model/blank_header.h"
#include "blanks/model/cell_metrics.h"
#include "blanks/model/field_element.h"
#include "blanks/viewer/field_cell_editor.h"
#include "blanks/viewer/field_element_view.h"
#include "blanks/viewer/viewing_machine.h"
#include "core/process_utils.h"
#include "core/res_text.h"
#include "reports/page_setup.h"
#include "reports/page_view.h"
#include "reports/printer_settings.h"
#include "script/runtime/system_variables.h"

// Prints a filled blank, exchanges its page settings with scripts as "name=value" texts, and
// writes a print script that an outside program turns into a Word or Excel document. Page settings
// live as bytes in the blank's header: they are unpacked into a TPageSetup for each use, and only
// SavePageSettings packs them back. Script-driven printing goes from parsed parameters to
// PrintBlank, which runs the job over a page view of the viewer. The outside program's path builds
// its text from the blank's lines and then from the document's elements, and hands over to the
// office export hook when that program cannot be used.
TPrintProgramHooks PrintProgramHooks;

namespace {

constexpr std::uint16_t kTextLogicalTrue = 17042, kTextLogicalFalse = 17043;
constexpr char kPrintScriptFile[] = "LVPRINT.TXT";
constexpr char kPrintProgramFile[] = "LVPRINT.EXE";

// Blanks and control characters off both ends.
std::string Stripped(const std::string& text)
{
    // The cast to unsigned matters: with a signed char, Cyrillic letters of code page 1251 would
    // be negative, count as below a space and be stripped. A text of nothing but blanks ends with
    // first equal to last and gives an empty string.
    std::size_t first = 0, last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ')
        --last;
    return text.substr(first, last - first);
}

std::string LowerCp1251(std::string text)
{
    // Latin capitals and the bytes 0xC0 to 0xDF have their small letters 32 places higher, so 0xC4
    // becomes 0xE4. The pair 0xA8 and 0xB8 lies outside that range and needs its own branch.
    for (char& c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDF))
            c = static_cast<char>(u + 32);
        else if (u == 0xA8)
            c = static_cast<char>(0xB8);
    }
    return text;
}

// An unsigned 16-bit number of digits only.
bool ReadWord(const std::string& text, unsigned& value)
{
    // Five digits at most keep stoul from overflowing or throwing. "65535" passes and "00012"
    // gives 12, while "99999" is converted and then refused by the range test. In that last case
    // value has already been overwritten, so callers may use it only after a true result.
    if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), [](char c) {
            return c >= '0' && c <= '9';
        }))
        return false;
    value = static_cast<unsigned>(std::stoul(text));
    return value <= 0xFFFF;
}

std::string LogicalWord(bool on) { return std::string(LoadResString(on ? kTextLogicalTrue : kTextLogicalFalse).View()); }

// Gives a decoded copy: changing it leaves the blank alone until the setup is packed back into the
// header.
TPageSetup BlankPageSetup(TViewingMachine& viewer) { return PageSetupFromBytes(viewer.Blank.Header.PageSetup); }

// The result is 2 when the blank's option leaves out the first page, otherwise -1, the same value
// that stands for "no page named" in the print options.
int FirstPrintedPage(const TBlankHeader& header) { return BlankOption(header, kBlankOptNoPrintFirst) ? 2 : -1; }

// The text a field shows on its row (from 1).
std::string FieldRowText(TFieldElementView& field, int row)
{
    // While a cell editor is open its text is taken instead of the display's, so what is being
    // typed is included. Rows past the editor's last line, and fields with neither editor nor
    // display, give an empty text.
    if (field.CellEditor)
        return row <= field.CellEditor->LineCount() ? field.CellEditor->LineText(row) : std::string();
    return field.Display ? field.Display->LineText(row) : std::string();
}

std::string FileInCurrentFolder(const char* name)
{
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, folder);
    std::string path = folder;
    // The root of a drive already comes with its closing backslash, other folders come without
    // one.
    if (!path.empty() && path.back() != '\\')
        path += '\\';
    return path + name;
}

std::string ProgramFolder()
{
    char module[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    std::string path = module;
    const std::size_t slash = path.find_last_of("\\/");
    // The slash is kept, so a file name can be appended directly.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

// ---------------------------------------------------------------- printing --

bool PrintBlank(TViewingMachine& viewer, bool showDialog, const TPrintOptions* request)
{
    TPrintJob job;
    const std::string title = BlankTitleText(viewer.Blank.Header);
    TPageView view(&viewer, FirstPrintedPage(viewer.Blank.Header), BlankPageSetup(viewer), title.c_str());
    // A blank that leaves its first page out starts at the second unless
    // the request names its own pages.
    TPrintOptions fromSecond = request ? *request : TPrintOptions{};
    // Naming either end of the range is enough to count as the request's own choice, and the
    // blank's skipped first page is then not forced on it.
    const bool ownRange = request && (request->FirstPage != -1 || request->LastPage != -1);
    if (!showDialog && !ownRange && FirstPrintedPage(viewer.Blank.Header) == 2) {
        // The change is made on a copy because the caller's request is const; its other options
        // survive, so a request for 3 copies still prints 3, from page 2 on. 0xFFFF serves as an
        // open end. The copy is declared at function level since request points to it during the
        // job.
        fromSecond.FirstPage = 2;
        fromSecond.LastPage = 0xFFFF;
        request = &fromSecond;
    }
    const bool printed = job.Print(&viewer, &view, request, -1, -1, -1, showDialog);
    // The current element gets the focus back whether or not the job printed.
    if (viewer.CurrentElement)
        if (TElementView* element = AsElementView(viewer.CurrentElement))
            element->TakeFocus();
    return printed;
}

bool ParsePrintParameters(const std::vector<std::string>& list, TPrintOptions& request, bool& any)
{
    // Entries look like "Copies = 2", with names in any letter case and blanks allowed around both
    // parts. One bad entry refuses the whole list, and request may then be partly filled, so it
    // must not be used after false. An empty list is valid and is reported through any.
    request = TPrintOptions{};
    any = !list.empty();
    bool printer = false, file = false;
    int copies = -1, from = -1, to = -1;
    for (const std::string& text : list) {
        // Searching from the second character demands at least one character before the sign. The
        // empty text finds nothing either and is refused.
        const std::size_t equals = text.find('=', 1);
        if (text.empty() || equals == std::string::npos)
            return false;
        const std::string name = LowerCp1251(Stripped(text.substr(0, equals)));
        const std::string value = Stripped(text.substr(equals + 1));
        unsigned number = 0;
        if (name == "printer" || name == "file") {
            // The flags catch a name given twice; an empty printer or file name is an error, not a
            // request for the default.
            bool& seen = name == "printer" ? printer : file;
            if (seen || value.empty())
                return false;
            seen = true;
            (name == "printer" ? request.PrinterName : request.OutputName) = value;
        } else if (name == "copies" || name == "from" || name == "to") {
            int& field = name == "copies" ? copies : name == "from" ? from : to;
            // Here -1 means "not given yet", which also exposes a repeated name. Zero is refused,
            // so accepted numbers run from 1 to 65535.
            if (field != -1 || !ReadWord(value, number) || number == 0)
                return false;
            field = static_cast<int>(number);
        } else {
            return false;
        }
    }
    // Copies that were not named become 0, while page ends that were not named stay -1, which
    // PrintBlank reads as no range of its own.
    request.Copies = copies == -1 ? 0 : copies;
    request.FirstPage = from;
    request.LastPage = to;
    return true;
}

bool PrintBlankWithParameters(TViewingMachine& viewer, const std::vector<std::string>& parameters)
{
    TPrintOptions request;
    bool any = false;
    if (!ParsePrintParameters(parameters, request, any))
        return false;
    // With no parameters a null request is passed, as opposed to an options object full of
    // defaults.
    return PrintBlank(viewer, false, any ? &request : nullptr);
}

// ----------------------------------------------------------- page settings --

void LoadPageSettings(TViewingMachine& viewer, std::vector<std::string>& list)
{
    // Entries are appended, so whatever the list already holds stays in front. The first seven use
    // the names SavePageSettings understands, so a script can change them and hand them back.
    const TPageSetup setup = BlankPageSetup(viewer);
    list.push_back("FieldL=" + std::to_string(setup.Left));
    list.push_back("FieldR=" + std::to_string(setup.Right));
    list.push_back("FieldT=" + std::to_string(setup.Top));
    list.push_back("FieldB=" + std::to_string(setup.Bottom));
    list.push_back("Scale=" + std::to_string(setup.Scale));
    list.push_back("Horizontal=" + LogicalWord((setup.Flags & psLandscape) != 0));
    list.push_back("ShowPages=" + LogicalWord((setup.Flags & psShowPages) != 0));
    // The measures of the printer's page, when there is a printer: on a
    // computer without one the print dialog would only show a box that
    // waits, and the blank's script would not go on.
    if (!PrinterInstalled())
        return;
    // GetDC receives a pointer to a copy, so the setup used for the page view below stays the one
    // stored in the blank.
    TPageSetup forPrinter = setup;
    HDC dc = PrinterSettings().GetDC(viewer.HWnd, false, &forPrinter);
    if (!dc)
        return;
    const std::string title = BlankTitleText(viewer.Blank.Header);
    TPageView view(&viewer, FirstPrintedPage(viewer.Blank.Header), setup, title.c_str());
    // The page measures are counted against the printer's device context. The view is detached
    // from it again before the context is deleted at the end.
    view.SetPrinterDC(dc);
    view.CountPages(true);
    view.SetPrinterDC(nullptr);
    list.push_back("CharsInPage=" + std::to_string(view.ColumnsPerPage));
    list.push_back("LinesInPage=" + std::to_string(view.LinesPerPage));
    std::size_t longest = 0;
    for (const auto& line : viewer.Blank.Lines)
        longest = std::max(longest, line.Text().size());
    list.push_back("MaxLineLen=" + std::to_string(longest));
    list.push_back("LineCount=" + std::to_string(viewer.Blank.Lines.size()));
    DeleteDC(dc);
}

bool SavePageSettings(TViewingMachine& viewer, const std::vector<std::string>& list)
{
    // Starts from the stored setup, so settings missing from the list keep their values. Unlike
    // print parameters, names must match in letter case, and an unknown or unreadable entry is
    // skipped without spoiling the rest. For a repeated name the last readable entry wins.
    TPageSetup setup = BlankPageSetup(viewer);
    bool changed = false, saveCustom = false;
    for (const std::string& text : list) {
        const std::size_t equals = text.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string name = Stripped(text.substr(0, equals));
        const std::string value = Stripped(text.substr(equals + 1));
        unsigned number = 0;
        bool flag = false;
        // The five numeric settings share one path through a pointer to their member; null means
        // the name is none of them. ReadWord's upper limit makes the later narrowing to 16 bits
        // lossless.
        std::uint16_t* field = name == "FieldL"   ? &setup.Left
                               : name == "FieldR" ? &setup.Right
                               : name == "FieldT" ? &setup.Top
                               : name == "FieldB" ? &setup.Bottom
                               : name == "Scale"  ? &setup.Scale
                                                  : nullptr;
        if (field) {
            if (!ReadWord(value, number))
                continue;
            *field = static_cast<std::uint16_t>(number);
        } else if (name == "Horizontal" || name == "ShowPages" || name == "SaveCustom") {
            if (!ParseLogicalWord(value, flag))
                continue;
            if (name == "SaveCustom") {
                saveCustom = flag;
            } else {
                // Only the named bit is set or cleared; the other flags of the setup are kept.
                const std::uint32_t bit = name == "Horizontal" ? psLandscape : psShowPages;
                setup.Flags = flag ? (setup.Flags | bit) : (setup.Flags & ~bit);
            }
        } else {
            continue;
        }
        // Reached for each accepted entry, even if its value equals the old one or it is only
        // "SaveCustom".
        changed = true;
    }
    viewer.Blank.Header.PageSetup = PageSetupToBytes(setup);
    if (changed && saveCustom) {
        // An installed hook replaces the viewer's own way of saving. Either runs after the header
        // has been updated, so the new setup is what the viewer holds by then.
        if (ViewerHooks.SaveUserPrintSettings)
            ViewerHooks.SaveUserPrintSettings(viewer);
        else
            viewer.SaveUserPrintSettings();
    }
    return changed;
}

// ------------------------------------------------------------ print script --

std::string PrintScriptQuoted(const std::string& text)
{
    // At most 255 characters with the closing quote; a doubled quote is
    // never split.
    std::string quoted = "\"";
    for (char c : text) {
        // A quote costs two characters and one more is reserved for the closing quote. That leaves
        // room for 253 plain characters or 126 quotes. At a length of 253 a further quote would
        // make 256, so the text is cut before it.
        const std::size_t piece = c == '"' ? 2 : 1;
        if (quoted.size() + piece + 1 > 255)
            break;
        quoted.append(piece, c);
    }
    return quoted + '"';
}

std::string PlainNumberText(double value)
{
    char buffer[64] = {};
    std::snprintf(buffer, sizeof buffer, "%.6f", value);
    std::string text = buffer;
    // The point stops the trimming, so whole numbers keep their own zeros: "100.000000" shrinks to
    // "100." and then to "100", and "12.500000" to "12.5".
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

std::string PrintScriptText(TViewingMachine& viewer)
{
    const TBlankHeader& header = viewer.Blank.Header;
    const TPageSetup setup = BlankPageSetup(viewer);
    std::vector<std::string> lines;
    lines.push_back("\xD4\xD3\xCD\xCA\xD6\xC8\xDF \xCF\xC5\xD7\xC0\xD2\xDC");  // ФУНКЦИЯ ПЕЧАТЬ
    lines.emplace_back();
    lines.push_back("Description = " + PrintScriptQuoted(BlankTitleText(header)));
    lines.push_back(std::string("Landscape = ") + ((setup.Flags & psLandscape) ? "\xC4\xC0" : "\xCD\xC5\xD2"));
    const std::pair<const char*, std::uint16_t> margins[] = {
        {"LeftMargin", setup.Left}, {"TopMargin", setup.Top}, {"RightMargin", setup.Right}, {"BottomMargin", setup.Bottom}};
    // Stored margins are scaled by a tenth, so 125 is written as 12.5. A zero margin gets no
    // statement.
    for (const auto& [name, value] : margins)
        if (value != 0)
            lines.push_back(std::string(name) + " = " + PlainNumberText(value * 0.1));
    // The percentage becomes a factor, 85 giving 0.85; full size is left unsaid.
    if (setup.Scale != 100)
        lines.push_back("DrawScale = " + PlainNumberText(setup.Scale * 0.01));
    lines.emplace_back();
    const std::string output = "\xC2\xDB\xC2\xC5\xD1\xD2\xC8(";  // ВЫВЕСТИ(
    for (std::size_t i = 0; i < viewer.Blank.Lines.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        // Works on a copy, since the covered blanks are inserted into the line itself and the
        // blank's text must not change.
        TTextLine line = viewer.Blank.Lines[i];
        InsertCoveredBlanks(line, TElementMask(viewer.Document.Elements, number));
        const std::string& text = line.Text();
        const std::size_t first = text.find_first_not_of(' ');
        if (first == std::string::npos)
            continue;
        const std::string trimmed = text.substr(first, text.find_last_not_of(' ') - first + 1);
        lines.push_back(output + std::to_string(first + 1) + "," + std::to_string(number) + "," +
                        PrintScriptQuoted(trimmed) + ")");
    }
    lines.emplace_back();
    for (const auto& element : viewer.Document.Elements) {
        if (!element)
            continue;
        switch (element->Kind) {
        case kKindFrame: {
            if (element->Width == 0 && element->Height == 0)
                break;
            std::string statement = "\xC2\xD1\xD2\xC0\xC2\xC8\xD2\xDC_\xD0\xC0\xCC\xCA\xD3(" +  // ВСТАВИТЬ_РАМКУ(
                                    std::to_string(element->X) + "," + std::to_string(element->Y) + "," +
                                    std::to_string(element->Width - 1) + "," + std::to_string(element->Height);
            // The line width is an optional last argument, added only for frames thicker than 1.
            if (auto* frame = dynamic_cast<TFrameElement*>(element.get()); frame && frame->LineWidth() > 1)
                statement += "," + std::to_string(frame->LineWidth());
            lines.push_back(statement + ")");
            break;
        }
        case kKindField: {
            auto* field = AsFieldView(element.get());
            if (!field || !FieldIsPrinted(*field))
                break;
            // Every line of the field that shows something; blank lines
            // between them are skipped, not the end of the field.
            for (int row = 1; row <= std::max(field->Height, 1); ++row) {
                const std::string text = FieldRowText(*field, row);
                const std::size_t first = text.find_first_not_of(' ');
                if (first == std::string::npos)
                    continue;
                const std::string trimmed = text.substr(first, text.find_last_not_of(' ') - first + 1);
                lines.push_back(output + std::to_string(field->X + static_cast<int>(first)) + "," +
                                std::to_string(field->Y + row - 1) + "," + PrintScriptQuoted(trimmed) +
                                (FieldIsBold(*field) ? ",\xC4\xC0)" : ")"));
            }
            break;
        }
        case kKindPageBreak:
            lines.push_back("\xCA\xCE\xCD\xC5\xD6_\xD1\xD2\xD0\xC0\xCD\xC8\xD6\xDB(" + std::to_string(element->Y) +
                            ")");  // КОНЕЦ_СТРАНИЦЫ(
            break;
        default: break;
        }
    }
    lines.emplace_back();
    lines.push_back("\xCA\xCE\xCD\xC5\xD6_\xD4\xD3\xCD\xCA\xD6\xC8\xC8");  // КОНЕЦ_ФУНКЦИИ
    std::string text;
    // Each line ends with a carriage return and line feed, the last one too. The file is therefore
    // opened in binary mode, which keeps the line feeds from being expanded again.
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

bool WritePrintScript(TViewingMachine& viewer, int kind)
{
    const std::string script = FileInCurrentFolder(kPrintScriptFile);
    const std::string program = ProgramFolder() + kPrintProgramFile;
    // Kind 0 asks for Word and 1 for Excel. For Word a missing script is generated below, but
    // Excel needs one already in the current folder. The hook is tested before it is called, as it
    // may not be installed.
    const bool usable = (kind == 0 || kind == 1) && PrintProgramHooks.Enabled && PrintProgramHooks.Enabled() &&
                        FileExists(program) && (kind == 0 || FileExists(script));
    if (!usable) {
        if (PrintProgramHooks.OfficeExport)
            PrintProgramHooks.OfficeExport(viewer, kind);
        // False here says that the print program was not started, even if the office export hook
        // has just run.
        return false;
    }
    // A script already present is used as it stands and not written anew.
    if (!FileExists(script)) {
        const std::string text = PrintScriptText(viewer);
        std::ofstream out(script, std::ios::binary | std::ios::trunc);
        if (!out || !out.write(text.data(), static_cast<std::streamsize>(text.size())))
            return false;
    }
    // The program of our own folder, never one that the current folder holds.
    const std::string command = "\"" + program + "\" " + kPrintScriptFile + " " +
                                (kind == 0 ? "\"Microsoft Word\"" : "\"Microsoft Excel\"");
    return RunCommandLine(ShortStr(command));
}
