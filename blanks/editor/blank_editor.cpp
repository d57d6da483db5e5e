// The blank editor window: loading, saving by a swapped-in new file, the
// closing question, F9's write with its temporary copy, commands and keys.
#include "blanks/editor/blank_editor.h"
#include "blanks/editor/documents_font.h"

#include <windows.h>

#include "blanks/archive/byte_stream.h"
#include "blanks/blank_services.h"
#include "blanks/dialogs/element_dialogs.h"
#include "blanks/editor/blank_events_command.h"
#include "blanks/editor/blank_file_store.h"
#include "blanks/editor/formulae_window.h"
#include "blanks/editor/highlight_flags.h"
#include "blanks/model/blank_neighbours.h"
#include "blanks/model/blank_texts.h"
#include "blanks/model/field_element.h"
#include "core/file_swap.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/std_fonts.h"
#include "reports/account_window_shell.h"
#include "reports/page_setup.h"
#include "reports/page_view.h"
#include "reports/print_preview.h"
#include "ui/dialog_utils.h"
#include "ui/log_font.h"
#include "core/buf_file_stream.h"
#include "ui/waiter.h"

TBlankEditorHooks BlankEditorHooks;

namespace {

std::string Text(std::uint16_t id) { return std::string(LoadResString(id).View()); }

// "Бланк не записан: " ... ". Файл остался прежним."
constexpr const char* kTextNotSavedOf = "\xC1\xEB\xE0\xED\xEA \xED\xE5 \xE7\xE0\xEF\xE8\xF1\xE0\xED: ";
constexpr const char* kTextNotSavedEnd =
    ". \xD4\xE0\xE9\xEB \xEE\xF1\xF2\xE0\xEB\xF1\xFF \xEF\xF0\xE5\xE6\xED\xE8\xEC.";

// Bit 11 of the program's blank options: ask about repeated output fields.
constexpr std::uint32_t kAskRepeatedOutputs = 1u << 11;
// The current format version index; other indexes change the blank lists' texts.
constexpr std::uint16_t kCurrentFormatIndex = 127;

bool IsOutputField(const TBlankElement* element)
{
    const auto* field = dynamic_cast<const TFieldElement*>(element);
    return field != nullptr && field->FieldKind == kFieldOutput;
}

std::string MakeTempCopyName()
{
    char folder[MAX_PATH] = {}, name[MAX_PATH] = {};
    if (GetTempPathA(MAX_PATH, folder) == 0 || GetTempFileNameA(folder, "LVT", 0, name) == 0)
        return {};
    return name;
}

}  // namespace

std::string NamePart(const std::string& path)
{
    ShortStr name;
    ExtractNamePart(ShortStr(path), name);
    return name.Str();
}

bool IsNonameBlank(const std::string& path)
{
    return NamePart(path) == Text(kTextNonameBlank);
}

TBlankEditor::TBlankEditor(TWindowBase* parent, const std::string& fileName, bool importMode,
                           std::unique_ptr<TFormElementFactory> factory)
    : TUniversalEditor(parent, std::unique_ptr<TDocumentModel>(std::make_unique<TBlankModel>(std::move(factory)))),
      Blank(static_cast<TBlankModel&>(Document)), ImportMode(importMode), SharedOpen(importMode)
{
    FileName = fileName;
    LineGap = 3;
    HelpContext = 13;
    HighlightFlags = hfCharacters;
}

TBlankEditor::~TBlankEditor() noexcept(false)
{
    if (FormulaeWindow) {
        FormulaeWindow->Close();
        FormulaeWindow.reset();
    }
    if (!TempCopy.empty())
        DeleteFileA(TempCopy.c_str());
    ReleaseFile();
    CurrentElement = nullptr;
}

// ---- loading

int TBlankEditor::LoadFromFile()
{
    // A viewer reads the file only; an editor keeps it open for writing
    // while it lives, so that a second editor of the blank (here or at
    // another work place) cannot have it and opens it read-only instead.
    const bool writable = !ReadOnly && HoldFile();
    std::vector<std::uint8_t> bytes;
    bool got = ReadWholeFile(FileName, bytes);
    if (!got && SharedOpen && !QuietLoad) {
        // Shared opens keep the editor's own load messages to themselves:
        // the stream says why the file cannot be opened and may try again
        // (a quiet load, unseen, says nothing).
        if (TBufFileStream* stream = TBufFileStream::Init(ShortStr(FileName), FileModeRead)) {
            CloseStream(stream);
            got = ReadWholeFile(FileName, bytes);
        }
    }
    if (!got) {
        ReleaseFile();
        ReportLoadError(1, SharedOpen);
        return loFailed;
    }
    const bool read = ReadBlankTemplate(bytes, false, SharedOpen);
    if (!read)
        ReleaseFile();
    if (writable || ReadOnly)
        return read ? loWritable : loFailed;
    ReadOnly = true;
    ShowInfoBox(this, Text(kTextFileQuote) + FileName + Text(kTextOnlyReadOnly));
    return read ? loReadOnly : loFailed;
}

bool TBlankEditor::HoldFile()
{
    ReleaseFile();
    // Open for reading and writing, others may only read: a read-only file
    // or one another editor holds is not had.
    Hold = CreateFileA(FileName.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    return Hold != INVALID_HANDLE_VALUE;
}

void TBlankEditor::ReleaseFile()
{
    if (Hold != INVALID_HANDLE_VALUE)
        CloseHandle(Hold);
    Hold = INVALID_HANDLE_VALUE;
}

bool TBlankEditor::StoreFileBytes(const std::vector<std::uint8_t>& bytes, bool makeBackup)
{
    // A file open here cannot be renamed over: the hold is let go for the
    // swap and taken again on the file now written (after Save As, the new
    // one).
    const bool held = Hold != INVALID_HANDLE_VALUE;
    ReleaseFile();
    const bool stored = StoreBlankFileBytes(FileName, bytes, makeBackup);
    if (held || stored)
        HoldFile();
    return stored;
}

bool TBlankEditor::ReadBlankTemplate(const std::vector<std::uint8_t>& bytes, bool headerAndText, bool silent)
{
    TWaiter* waiter = QuietLoad ? nullptr : TWaiter::Create(10, LoadResString(kTextReadingTemplate), 0x2000);
    TByteStream stream(bytes);
    const bool read = Blank.LoadBinary(stream, headerAndText) == 0;
    if (read)
        LoadState = lsLoaded;
    else if (LoadState == lsNotLoaded)
        LoadState = lsFailed;
    if (!silent)
        ReportBlankLoadError();
    if (waiter != nullptr)
        DisposeObject(waiter);
    if (read) {
        // The blank is shown in its own font, when it names one.
        LOGFONTA font{};
        LogFont16ToLogFont(LogFont16FromBytes(Blank.Header.Font), font);
        if (font.lfFaceName[0] != '\0' && font.lfHeight != 0)
            UseLogFont(font);
        Document.PackLists();
        ElementsChanged();
        for (const auto& element : Document.Elements)
            if (IsOutputField(element.get()))
                element->EditorStop = 0;  // output fields are never caret stops here
        Document.Modified = false;
    }
    return read;
}

bool TBlankEditor::FormulaeLines(std::vector<std::string>& lines)
{
    for (const TTextLine& line : Blank.Formulae)
        lines.push_back(line.Text());
    if (Blank.Formulae.empty())
        lines.emplace_back();
    return true;
}

void TBlankEditor::ReportBlankLoadError()
{
    if (LoadState == lsLoaded)
        return;
    const std::string& text = Blank.FailureText();
    if (text.empty())
        ReportLoadError(1, false);
    else
        ShowErrorBox(this, text);
}

void TBlankEditor::AfterCreate()
{
    TUniversalEditor::AfterCreate();
    if (!TextOnly)
        if (TBlankElement* element = ElementAt(CaretColumn, CaretLine))
            SelectElement(element);
    UpdateScroller();
    UpdateCaption();
}

bool TBlankEditor::UpdateCaption()
{
    const std::string title = BlankTitleText(Blank.Header);
    HasLegalReference = AccountWindowShell.LegalRefPresent && AccountWindowShell.LegalRefPresent(ShortStr(title));
    if (Parent != nullptr && Parent->HWnd != nullptr)
        SetWindowTextA(Parent->HWnd, (Text(kTextBlankEditorCaption) + title).c_str());
    return true;
}

// ---- saving

bool TBlankEditor::StoreToFile(bool makeBackup)
{
    Document.PackLists();
    // The writer clears the modified flag; it is for the caller to decide
    // once the file is really written.
    const bool modified = Document.Modified;
    TByteStream stream;
    const bool stored = !Blank.StoreBinary(stream) && stream.Status == StreamOk && StoreFileBytes(stream.Bytes(), makeBackup);
    Document.Modified = modified;
    return stored;
}

bool TBlankEditor::CheckRepeatedOutputFields()
{
    const std::uint32_t options = BlankEditorHooks.BlankOptions ? BlankEditorHooks.BlankOptions() : 0;
    if ((options & kAskRepeatedOutputs) == 0)
        return true;
    for (const auto& element : Document.Elements) {
        if (!IsOutputField(element.get()))
            continue;
        const auto& field = static_cast<const TFieldElement&>(*element);
        for (const auto& other : Document.Elements)
            if (other != element && IsOutputField(other.get()) &&
                static_cast<const TFieldElement&>(*other).Source == field.Source)
                return ShowMessageBox(this, Text(kTextRepeatedOutputOf) + field.Source + Text(kTextRepeatedOutputEnd),
                                      BoxWarning | BoxOkCancel) == IDOK;
    }
    return true;
}

bool TBlankEditor::Save(bool skipCheck)
{
    if (!skipCheck && !CheckRepeatedOutputFields())
        return false;
    if (IsNonameBlank(FileName)) {
        // Saved only when Save As took a name and wrote the blank: a
        // cancelled Save As must not let a closing window drop the changes.
        SendMessageA(HWnd, WM_COMMAND, cmSaveAs, 0);
        return !IsNonameBlank(FileName) && !Document.Modified;
    }
    const bool refreshLists = HeaderChanged || FormatVersionIndex(Blank.Header) != kCurrentFormatIndex;
    if (!StoreToFile(true)) {
        ShowErrorBox(this, kTextNotSavedOf + FileName + kTextNotSavedEnd);
        return false;
    }
    SetModified(false);
    // The file now holds what the user keeps: the state before F9 is gone.
    if (!TempCopy.empty()) {
        DeleteFileA(TempCopy.c_str());
        TempCopy.clear();
    }
    BroadcastCommand(cmBlankFileWritten, reinterpret_cast<LPARAM>(FileName.c_str()));
    if (refreshLists)
        RefreshBlankLists();
    return true;
}

bool TBlankEditor::CommitAndSave()
{
    TakeBackFormulae();
    return Save(false);
}

namespace {

// The blank's pages in the preview: a page setup changed there becomes the
// blank's own, as the page setup command makes it.
class TBlankPageView : public TPageView {
public:
    TBlankPageView(TBlankEditor* editor, int firstPage, const char* title)
        : TPageView(editor, firstPage, PageSetupFromBytes(editor->Blank.Header.PageSetup), title), Owner(editor)
    {
    }
    void PageSetupChanged() override
    {
        Owner->Blank.Header.PageSetup = PageSetupToBytes(Setup);
        Owner->SetModified(true);
        Owner->PageSettingsChanged(true);
    }
    TBlankEditor* Owner;
};

}  // namespace

void TBlankEditor::PrintPreview()
{
    const std::string title = BlankTitleText(Blank.Header);
    const int firstPage = BlankOption(Blank.Header, kBlankOptNoPrintFirst) ? 2 : -1;
    ShowPrintPreview(this, new TBlankPageView(this, firstPage, title.c_str()));
}

bool TBlankEditor::BlankModified() { return Document.Modified || (FormulaeWindow && FormulaeWindow->IsModified()); }

void TBlankEditor::ShowFormulae()
{
    if (FormulaeWindow) {
        FormulaeWindow->Activate();
        return;
    }
    FormulaeWindow = CreateFormulaeLink(*this);
    if (!FormulaeWindow->Open())
        FormulaeWindow.reset();
}

void TBlankEditor::TakeBackFormulae()
{
    if (!FormulaeWindow)
        return;
    FormulaeWindow->TakeBack();
    FormulaeWindow->SetModified(false);
}

void TBlankEditor::CloseFormulae(TBlankFormulae& formulae)
{
    CloseFormulae(formulae.Document.Modified ? &formulae.Document.Lines : nullptr);
}

void TBlankEditor::CloseFormulae(const std::vector<TTextLine>* changedLines)
{
    if (changedLines) {
        Blank.Formulae = *changedLines;
        SetModified(true);
    }
    // The window is being destroyed: the link must not close it again.
    FormulaeWindow.reset();
}

void TBlankEditor::SetModified(bool modified)
{
    TUniversalEditor::SetModified(modified);
    if (!modified)
        HeaderChanged = false;
}

bool TBlankEditor::CanClose()
{
    if (!BlankModified())
        return true;
    const int answer = ShowMessageBox(this, Text(kTextSaveChangesOf) + FileName + Text(kTextSaveChangesEnd),
                                      BoxWarning | BoxYesNoCancel);
    if (answer == IDCANCEL)
        return false;
    if (answer == IDYES)
        return CommitAndSave();  // takes the formulae back first
    if (!TempCopy.empty()) {
        // Undo what F9 wrote: the file goes back to its state before it.
        std::vector<std::uint8_t> before;
        if (ReadWholeFile(TempCopy, before))
            StoreFileBytes(before, false);
    }
    return true;
}

bool TBlankEditor::RunInViewer(bool forFilling)
{
    if (BlankModified()) {
        if (TempCopy.empty()) {
            const std::string name = MakeTempCopyName();
            if (name.empty())
                return false;
            if (!CopyFileA(FileName.c_str(), name.c_str(), FALSE)) {
                DeleteFileA(name.c_str());
                return false;
            }
            TempCopy = name;
        }
        TakeBackFormulae();
        if (!StoreToFile(true)) {
            ShowErrorBox(this, kTextNotSavedOf + FileName + kTextNotSavedEnd);
            return false;
        }
        SetModified(true);
    }
    const int opened = BlankEditorHooks.OpenViewer ? BlankEditorHooks.OpenViewer(*this, forFilling) : voNothing;
    if (opened == voActivated)
        BroadcastCommand(cmBlankViewerActivated, reinterpret_cast<LPARAM>(FileName.c_str()));
    else if (opened == voOpened)
        BroadcastCommand(cmBlankFileWritten, reinterpret_cast<LPARAM>(FileName.c_str()));
    return true;
}

void TBlankEditor::RunBlankExtAction(std::uint16_t command)
{
    if (BlankEditorHooks.RunExtAction)
        BlankEditorHooks.RunExtAction(HWnd, BlankExtActionKind(), command, NamePart(FileName), BlankPartText(Blank.Header),
                                      BlankTitleText(Blank.Header));
}

// ---- commands and keys


bool TBlankEditor::FieldSelected() { return !ReadOnly && dynamic_cast<TFieldElement*>(CurrentElement) != nullptr; }

bool TBlankEditor::HandleCommand(uint16_t command)
{
    if (command >= cmBlankExtActionFirst && command <= cmBlankExtActionLast) {
        RunBlankExtAction(command);
        return true;
    }
    switch (command) {
    case cmBlankInsertElement: return TUniversalEditor::HandleCommand(cmInsertElement);
    case cmBlankEvents:
        if (!ReadOnly && RunBlankEventsCommand(this, Blank.Elements, Blank.Events))
            SetModified(true);
        return true;
    case cmCompileInViewer: RunInViewer(false); return true;
    case cmFillInViewer: RunInViewer(true); return true;
    case cmSaveChanged:
        if (!ReadOnly)
            CommitAndSave();
        return true;
    case cmSaveAs:
        if (!ReadOnly && SaveAs())
            CommitAndSave();
        return true;
    case cmGoToElement:
        if (PendingFind != nullptr)
            PendingFind->Found = GoToElement(*PendingFind);
        return true;
    case cmRenameFields: RenameFields(); return true;
    case cmPageSettings:
        if (!ReadOnly)
            EditPageSettings();
        return true;
    case cmPageSettingsMenu: EditPageSettings(); return true;
    case cmShowFormulae: ShowFormulae(); return true;
    case cmCompilerSettings: EditCompilerSettings(); return true;
    case cmDocumentFont: ChooseDocumentsFont(); return true;
    case cmDefaultFont:
        // Back to the program's document font, which the blank then keeps.
        if (!ReadOnly && HWnd && GetFocus() == HWnd)
            SetEditorFont(false, true);
        return true;
    case cmBlankParameters:
        if (!ReadOnly)
            EditHeader();
        return true;
    case cmExportLibrarySet:
        if (BlankEditorHooks.ExportProgramSet)
            BlankEditorHooks.ExportProgramSet(this, FileName);
        return true;
    case cmSave:
        if (!ReadOnly)
            OpenFile();
        return true;
    case cmLegalReference:
        if (HasLegalReference && AccountWindowShell.LegalRefOpen)
            AccountWindowShell.LegalRefOpen(ShortStr(BlankTitleText(Blank.Header)));
        return true;
    case cmPrintWithDialog:
    case cmPrintNow: return true;
    default: return TUniversalEditor::HandleCommand(command);
    }
}

bool TBlankEditor::CommandEnabled(uint16_t command)
{
    if (command >= cmBlankExtActionFirst && command <= cmBlankExtActionLast)
        return true;
    switch (command) {
    case cmRenameFields: return FieldSelected();
    case cmFillInViewer: return true;
    case cmLegalReference: return HasLegalReference;
    case cmPrintWithDialog:
    case cmPrintNow: return false;
    case cmPageSettingsMenu:
    case cmDocumentFont: return !ReadOnly;
    default: return TUniversalEditor::CommandEnabled(command);
    }
}

void TBlankEditor::WMKeyDown(TMessage& msg)
{
    const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0, alt = GetKeyState(VK_MENU) < 0;
    switch (msg.WParam) {
    case VK_F5:
        SendMessageA(HWnd, WM_COMMAND, ctrl ? cmBlankParameters : cmShowFormulae, 0);
        return;
    case VK_F6:
        if (!ctrl && !shift && !alt) {
            SendMessageA(HWnd, WM_COMMAND, cmRenameFields, 0);
            return;
        }
        break;
    case VK_F9: RunInViewer(false); return;
    default: break;
    }
    TUniversalEditor::WMKeyDown(msg);
}

void TBlankEditor::SetEditorFont(bool keep, bool apply)
{
    if (!keep)
        ResetEditorFont();
    TLogFont16 record{};
    LogFontToLogFont16(Font, record);
    Blank.Header.Font = LogFont16ToBytes(record);
    if (!apply)
        return;
    SetModified(true);
    if (HWnd) {
        InvalidateRect(HWnd, nullptr, TRUE);
        SetCaret(CaretColumn, CaretLine);
    }
}
