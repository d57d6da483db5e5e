// The viewing machine: reading a blank into views, the opening sequence,
// stops, archive values, fields by key, hover hints and its frame.
#include "blanks/viewer/viewing_machine.h"
#include "script/runtime/script_messages.h"

#include <algorithm>

#include "blanks/archive/blank_archive.h"
#include "blanks/code/document_program_hooks.h"
#include "blanks/viewer/blank_printing.h"
#include "blanks/viewer/chart_element_view.h"
#include "blanks/viewer/control_views.h"
#include "blanks/viewer/field_cell_editor.h"
#include "blanks/viewer/field_element_view.h"
#include "blanks/viewer/viewer_code_site.h"
#include "core/option_blocks.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "ui/application_base.h"
#include "ui/dialog_utils.h"
#include "script/compiler/compiler_config.h"
#include "ui/hint_window.h"
#include "ui/waiter.h"

// Turns a blank file into a window that can be filled in. Creating the frame makes the machine;
// reading the template loads the program, and AfterCreate leads to Open, which makes the controls,
// fills in archive values, and prepares or runs the program. Afterwards Dispatch keeps
// CurrentElement and the hover target in step with the messages the cells send. The frame passes
// on news of a saved source and builds the status texts, and the free functions at the end open
// viewers or find ones already open. Element pointers kept here point into Document, which owns
// the elements.
TViewerHooks ViewerHooks;

namespace {

constexpr std::uint16_t kTextArchiveUnreadable = 10203, kTextArchiveExtension = 10017, kTextSourceChanged = 10127,
                        kTextOverwrite = 10236, kTextViewFrameIcon = 10001, kTextLoadingValues = 10375;
constexpr UINT_PTR kHintTimer = 666;
// Bits 0 and 2 added to the program's compiler options, as the fill
// commands open viewers.
std::uint32_t ViewingOptions() { return GetCompilerOptions() | 0x5; }
// The same number as kMsgCellCurrent, so the message Open posts arrives in that case of Dispatch;
// its zero parameters pick the branch that focuses the first cell.
constexpr UINT kMsgCurrentShown = 2038;

std::string Text(std::uint16_t id) { return std::string(LoadResString(id).View()); }

std::string CommentText(const std::string& comment)
{
    // The bar separates the lines of a comment. The status bar has one line, so "Name|of payer"
    // becomes "Name of payer" there, while the hint turns the bar into a line break.
    std::string text = comment;
    std::replace(text.begin(), text.end(), '|', ' ');
    return text;
}

}  // namespace

// ---------------------------------------------------------------- machine --

TViewingMachine::TViewingMachine(TWindowBase* frame, std::uint32_t compilerOptions, bool compileOnly,
                                 const std::string& fileName, bool calculateAtOnce)
    : TBlankEditor(frame, fileName, false, std::make_unique<TViewerElementFactory>()),
      CompileOnly(compileOnly), CalculateAtOnce(calculateAtOnce), CompilerOptions(compilerOptions)
{
    Margins = RECT{0, 0, 0, 0};
    TextOnly = true;
    HelpContext = 2001;
    HighlightFlags = 0;
    SharedOpen = true;
    ReadOnly = true;
    // The program runs on behalf of the frame: its exchange with the blank
    // finds this viewer's values through it.
    codeSite_ = std::make_unique<TViewerCodeSite>(*this);
    // The binding is given a reference to the site, so the site has to exist first.
    codeBinding_ = std::make_unique<TBlankCodeBinding>(frame, *codeSite_);
}

TViewingMachine::~TViewingMachine() noexcept(false)
{
    // A program handed over through UseProgram as not owned is left to its owner.
    if (program_ && ownsProgram_ && DocumentProgramHooks.Dispose)
        DocumentProgramHooks.Dispose(program_);
    if (HWnd)
        KillTimer(HWnd, kHintTimer);
    if (hint_)
        DisposeObject(hint_);
    if (boldFont_)
        DeleteObject(boldFont_);
}

void TViewingMachine::FillClassInfo(WNDCLASSEXA& info)
{
    // The base fills the whole record first; the cursor set before that call could be overwritten
    // by it.
    TBlankEditor::FillClassInfo(info);
    info.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
}

// False makes the reading count as failed. That covers an unreadable blank as well as one whose
// program could not be made. TBlankDocView overrides this and calls the blank editor's version
// directly, which is how it reads a blank without any program.
bool TViewingMachine::ReadBlankTemplate(const std::vector<std::uint8_t>& bytes, bool headerAndText, bool silent)
{
    const bool read = TBlankEditor::ReadBlankTemplate(bytes, headerAndText, silent);
    // Reset even when the reading failed, which keeps the export commands disabled until a full
    // run succeeds again.
    Calculated = false;
    // A reload keeps the program already held and leaves CalculateAtOnce alone.
    if (!read || Reloading)
        return read;
    // The option can switch the flag on but does not switch it off, so a caller's request to
    // calculate at once stands without it.
    if (BlankOption(Blank.Header, kBlankOptAutorun))
        CalculateAtOnce = true;
    // No program, no viewer: compile-only viewers always end here, unseen.
    TScriptContext* program = LoadProgram();
    if (!program)
        return false;
    // The former program goes only after the new one has been made; a failed load returned above
    // and left program_ as it was.
    if (program_ && ownsProgram_ && DocumentProgramHooks.Dispose)
        DocumentProgramHooks.Dispose(program_);
    program_ = program;
    ownsProgram_ = true;
    return true;
}

void TViewingMachine::UseProgram(TScriptContext* program, bool owned)
{
    // Passing the program already held must not dispose it, since it is stored again just below;
    // such a call merely changes who owns it.
    if (program_ && ownsProgram_ && program_ != program && DocumentProgramHooks.Dispose)
        DocumentProgramHooks.Dispose(program_);
    program_ = program;
    ownsProgram_ = owned;
}

void TViewingMachine::AfterCreate()
{
    // The base comes first because Open makes the cells' windows on this one and posts messages to
    // its handle.
    TBlankEditor::AfterCreate();
    Tracker.reset();
    Open();
}

bool TViewingMachine::UpdateCaption()
{
    const std::string title = BlankTitleText(Blank.Header);
    if (HWnd)
        SetWindowTextA(HWnd, title.c_str());
    if (Parent && Parent->HWnd)
        SetWindowTextA(Parent->HWnd, title.c_str());
    return true;
}

void TViewingMachine::AttachControls()
{
    // The kinds are tried in turn and an element gets at most one control. Elements of other kinds
    // get none here.
    for (const auto& element : Document.Elements) {
        if (auto* field = dynamic_cast<TFieldElementView*>(element.get()))
            field->AttachEditor(*this, false);
        else if (auto* button = dynamic_cast<TButtonElementView*>(element.get()))
            button->MakeButtonWindow(*this, 0);
        else if (auto* box = dynamic_cast<TCheckboxElementView*>(element.get()))
            box->MakeCheckboxWindow(*this);
        else if (auto* chart = dynamic_cast<TChartElementView*>(element.get()))
            chart->AttachControl(*this);
    }
}

void TViewingMachine::Open()
{
    LoadUserFont();  // before the cells take the viewer's font
    AttachControls();
    // StopElement answers null unless CurrentElement is in the list, so the first element serves
    // as a starting point for finding the first stop. With no stop at all, CurrentElement ends up
    // null.
    CurrentElement = Document.Elements.empty() ? nullptr : Document.Elements.front().get();
    CurrentElement = StopElement(2);
    if (CurrentElement)
        SetCaret(1, 1);
    LoadUserPrintSettings();
    // Archive values go in before the checks and the run below, so that both work on the filled
    // fields.
    if (FillFromArchive)
        FillFromArchiveFile();
    // Quiet: duplicate keys are not reported on opening, and the first field of a key is the one
    // found.
    RebuildFieldIndex(true);
    // A blank that starts with an input waits for it; one without stops,
    // or asked to, is calculated at once unless its inputs are invalid.
    auto* firstField = AsFieldView(CurrentElement);
    // Looks at the first stop only: an input field, button or check box there means waiting, while
    // a first stop of another kind lets the calculation start.
    const bool waitsForInput = (firstField && firstField->IsInputField()) ||
                               dynamic_cast<TButtonElementView*>(CurrentElement) ||
                               dynamic_cast<TCheckboxElementView*>(CurrentElement);
    if (waitsForInput && !CalculateAtOnce) {
        // CalculateBlank(true) prepares the program without running it. It also answers false when
        // there is no program, so program_ is tested first to keep that case from counting as a
        // failed run.
        OpeningRunFailed = program_ && !CalculateBlank(true);
    } else if (BlankOption(Blank.Header, kBlankOptInitValidate) && !ValidateFields()) {
        OpeningRunFailed = program_ && !CalculateBlank(true);
    } else {
        Calculated = CalculateBlank(false);
        OpeningRunFailed = program_ && !Calculated;
        // (A view that reads the blank without its program stays.)
        if (program_ && BlankOption(Blank.Header, kBlankOptAutorun) && BlankOption(Blank.Header, kBlankOptHidden)) {
            // Done: the frame's creation is abandoned without a word.
            if (Parent)
                Parent->Status = wsCancelled;
            // Leaves before anything is posted or timed, as the window is about to go.
            return;
        }
    }
    RefreshElements(1);
    // Elements that extend can reach past the longest text line. One at X 10 with Width 30 raises
    // the line length to 40, and UpdateScroller must come after this to take it into account.
    for (const auto& element : Document.Elements)
        if (element && element->AutoExtend)
            RaiseLongestLine(element->X + element->Width);
    UpdateScroller();
    // The current cell is repainted and scrolled into view once the window
    // is shown.
    PostMessageA(HWnd, kMsgCurrentShown, 0, 0);
    PostMessageA(HWnd, kMsgScrollCurrent, 0, 0);
    StartTimers();
}

// Takes the values of the archive's last record. No archive name, no hook or no file found is
// normal and passes silently; a file that is there but cannot be opened is reported, and the blank
// then opens without archive values.
void TViewingMachine::FillFromArchiveFile()
{
    const std::string name = Blank.Header.Archive.Text();
    if (name.empty() || !ViewerHooks.FindArchiveFile)
        return;
    const std::string file = ViewerHooks.FindArchiveFile(name, false);
    if (file.empty())
        return;
    std::unique_ptr<TBlankArchive> archive = TBlankArchive::Create(file);
    if (!archive) {
        std::string base = name;
        // Cuts the extension, but not a dot in a folder name: "FORMS\PAY.DAT" becomes "FORMS\PAY",
        // while "V1.0\PAY" stays whole because a backslash follows its last dot.
        if (const std::size_t dot = base.find_last_of('.'); dot != std::string::npos && base.find('\\', dot) == std::string::npos)
            base.resize(dot);
        ShowErrorBox(this, Text(kTextArchiveUnreadable) + base + "." + Text(kTextArchiveExtension) + ".");
        return;
    }
    if (archive->RecordCount() > 0 && !archive->Last())  // false: there
        if (std::unique_ptr<TArchiveRecord> record = archive->ReadCurrent())
            FillFromArchiveRecord(*record);
}

// Finds a stop relative to CurrentElement: 0 the next, 1 the previous, 2 the first, 3 the last.
// The search does not wrap round, so null means there is none that way.
TBlankElement* TViewingMachine::StopElement(int direction)
{
    auto& list = Document.Elements;
    const auto at = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.get() == CurrentElement; });
    // Applies to directions 2 and 3 as well, although they do not use the position: without a
    // current element in the list they find nothing.
    if (!CurrentElement || at == list.end())
        return nullptr;
    auto stop = [](const auto& e) { return e && e->EditorStop; };
    switch (direction) {
    case 0: {
        const auto found = std::find_if(std::next(at), list.end(), stop);
        return found == list.end() ? nullptr : found->get();
    }
    case 1: {
        // The reverse iterator made from a position starts at the element before it, so the
        // current element itself is not found. At index 4 the search begins at 3.
        const auto found = std::find_if(std::make_reverse_iterator(at), list.rend(), stop);
        return found == list.rend() ? nullptr : found->get();
    }
    case 2: {
        const auto found = std::find_if(list.begin(), list.end(), stop);
        return found == list.end() ? nullptr : found->get();
    }
    case 3: {
        const auto found = std::find_if(list.rbegin(), list.rend(), stop);
        return found == list.rend() ? nullptr : found->get();
    }
    default: return nullptr;
    }
}

namespace {

// "Загрузка значений объектов" while the values go in or out.
struct TValuesWaiter {
    TWaiter* Waiter = TWaiter::Create(10, LoadResString(kTextLoadingValues), 0x2000);
    // Being a destructor, this takes the waiter down on early returns and exceptions too.
    ~TValuesWaiter()
    {
        if (Waiter)
            DisposeObject(Waiter);
    }
};

}  // namespace

void TViewingMachine::FillFromArchiveRecord(const TArchiveRecord& record)
{
    TValuesWaiter waiter;
    TArchiveRecord& values = const_cast<TArchiveRecord&>(record);  // taking reads only
    ForEachStop([&](TBlankElement& element) {
        if (TElementView* view = AsElementView(&element))
            view->ExchangeValue(kExchangeTake, values);
    });
}

// The counterpart of FillFromArchiveRecord: stops put their values into a new record, and KeyIndex
// tells which of them is the key. It stays -1 when no key is asked for or none matches. The caller
// owns the record.
std::unique_ptr<TArchiveRecord> TViewingMachine::CollectArchiveRecord(const std::string& keyIdentifier)
{
    TValuesWaiter waiter;
    std::unique_ptr<TArchiveRecord> record = TArchiveRecord::Create();
    if (!record)
        return nullptr;
    record->KeyIndex = -1;
    ForEachStop([&](TBlankElement& element) {
        TElementView* view = AsElementView(&element);
        // Leaves this element out and goes on with the next, since the return ends only the
        // callback.
        if (!view || !view->ExchangeValue(kExchangeGive, *record) || record->Values.empty())
            return;
        // The value just given is expected at the end of the list. If it is the third and bears
        // the key's name, KeyIndex becomes 2; a later value of the same name would replace that.
        if (!keyIdentifier.empty() && record->Values.back()->Name().Text() == keyIdentifier)
            record->KeyIndex = static_cast<std::int32_t>(record->Values.size()) - 1;
    });
    return record;
}

void TViewingMachine::RefreshElements(int mode)
{
    ForEachStop([&](TBlankElement& element) {
        if (auto* field = dynamic_cast<TFieldElementView*>(&element)) {
            field->CommitControl();
            // Mode 1 spares the cell that has the focus, so the user's typing is not switched to
            // another display; other modes change that cell too.
            if (field->CellEditor && (mode != 1 || GetFocus() != field->CellEditor->HWnd))
                field->CellEditor->SetDisplayMode(mode);
        }
    });
}

// Maps a field's name and number to its view. The map holds bare pointers into Document, so it has
// to be rebuilt whenever the elements are replaced.
void TViewingMachine::RebuildFieldIndex(bool quiet)
{
    fieldIndex_.clear();
    DuplicateKeys.clear();
    for (const auto& element : Document.Elements) {
        auto* field = dynamic_cast<TFieldElementView*>(element.get());
        if (!field || !field->Ident)
            continue;
        const auto key = std::make_pair(field->Ident->Name, field->Ident->Number);
        // emplace does not overwrite, so the first field in document order keeps a key that occurs
        // twice. The later one is listed in DuplicateKeys unless quiet.
        if (fieldIndex_.emplace(key, field).second || quiet)
            continue;
        DuplicateKeys.push_back(key.first + " #" + std::to_string(key.second) + Text(10434));
    }
}

// Both parts of the key must match exactly; null when no field has it.
TFieldElementView* TViewingMachine::FieldIndexFind(const std::string& identifier, std::int32_t number)
{
    const auto found = fieldIndex_.find({identifier, number});
    return found == fieldIndex_.end() ? nullptr : found->second;
}

HFONT TViewingMachine::CellFont(bool bold)
{
    if (!bold)
        return EditorFont;
    // Made on first use and kept. UseDocumentFont deletes it when the font changes, so callers
    // must neither delete the handle nor hold on to it across such a change.
    if (!boldFont_) {
        LOGFONTA font = Font;
        font.lfWeight = FW_BOLD;
        boldFont_ = CreateFontIndirectA(&font);
    }
    return boldFont_;
}

LOGFONTA TViewingMachine::CellLogFont(bool bold)
{
    LOGFONTA font = Font;
    if (bold)
        font.lfWeight = FW_BOLD;
    return font;
}

// Only marks the bar for repainting; the texts themselves are put together in
// TViewFrame::StatusPanes. Does nothing while the frame has no window or no status bar.
void TViewingMachine::StatusChanged()
{
    if (Parent && Parent->HWnd)
        if (auto* frame = dynamic_cast<TUniEditorFrame*>(Parent); frame && frame->StatusBar)
            InvalidateRect(frame->StatusBar, nullptr, TRUE);
}

void TViewingMachine::FocusStop(TBlankElement* element)
{
    if (!element)
        return;
    // Set before the focus moves, because a cell gaining the focus reports back and Dispatch then
    // works with the current element.
    CurrentElement = element;
    if (TElementView* view = AsElementView(element))
        view->TakeFocus();
    StatusChanged();
}

void TViewingMachine::UpdateHover(TBlankElement* element)
{
    // Mouse moves arrive in a stream; restarting the timer on each would keep the hint from
    // appearing until the mouse stood still.
    if (element == hoverTarget_)
        return;
    hoverTarget_ = element;
    KillTimer(HWnd, kHintTimer);
    // The old hint belongs to the former element and goes at once, not when the next timer fires.
    if (hint_) {
        DisposeObject(hint_);
        hint_ = nullptr;
    }
    // One second until the hint. The WM_TIMER case stops the timer when it fires, so it works once
    // per target.
    if (element)
        SetTimer(HWnd, kHintTimer, 1000, nullptr);
}

// Needs a hover target: hoverTarget_ is used without a check, and the timer case tests it before
// calling.
bool TViewingMachine::HoverStillOnTarget()
{
    // Only in the active viewer of the active main window.
    const HWND main = MainWindowHandle();
    if (main && GetActiveWindow() != main)
        return false;
    // Asked only of a frame lying in an MDI client; a viewer in a window of its own passes on to
    // the mouse check.
    if (Parent && Parent->HWnd && Parent->Parent && Parent->Parent->HWnd && Parent->Parent->IsMdiClient() &&
        reinterpret_cast<HWND>(SendMessageA(Parent->Parent->HWnd, WM_MDIGETACTIVE, 0, 0)) != Parent->HWnd)
        return false;
    // The mouse is still over the element.
    POINT pointer{};
    GetCursorPos(&pointer);
    ScreenToClient(HWnd, &pointer);
    // Elements are placed in text rows and columns, so the pointer goes from screen to client
    // pixels and then to a cell before it is compared.
    const POINT cell = PixelsToTextPos(pointer.x, pointer.y);
    return hoverTarget_->ContainsCell(cell.x, cell.y);
}

bool TViewingMachine::Dispatch(TMessage& msg)
{
    // The blank's events come first, and a message they take does not reach the cases below.
    if (DispatchEvents(msg))
        return true;
    switch (msg.Message) {
    case kMsgCellForward: msg.Result = kViewingMachineAnswer; return true;
    case kMsgCellCurrent:
        // A cell names itself in LParam. With none given, an existing current element takes the
        // focus, but only if the viewer's own window holds it, so a control already in use does
        // not lose it.
        if (msg.LParam)
            CurrentElement = reinterpret_cast<TBlankElement*>(msg.LParam);
        else if (CurrentElement && GetFocus() == HWnd)
            FocusStop(CurrentElement);  // the opening's first cell
        // WParam is 1 when the user typed; merely gaining the focus does not scroll the blank.
        if (CurrentElement && msg.WParam)
            ScrollElementIntoView(*CurrentElement);
        if (TElementView* view = AsElementView(CurrentElement))
            view->RepaintControl();
        StatusChanged();
        return true;
    case kMsgScrollCurrent:
        // One message with two uses: a window handle in LParam is brought to the top, and without
        // one the current element is scrolled into view.
        if (msg.LParam)
            BringWindowToTop(reinterpret_cast<HWND>(msg.LParam));
        else if (CurrentElement)
            ScrollElementIntoView(*CurrentElement);
        return true;
    case kMsgFocusCurrent:
        if (TElementView* view = AsElementView(CurrentElement))
            view->TakeFocus();
        return true;
    case kMsgCellHover: UpdateHover(reinterpret_cast<TBlankElement*>(msg.LParam)); return true;
    case kMsgAskReloadChanged: msg.Result = AskReloadChanged() ? 1 : 0; return true;
    case kMsgViewerReopen: Reopen(false); return true;
    case WM_MOUSEMOVE:
        // Over the viewer's own text no element is under the mouse (the
        // elements' windows tell theirs); nothing is selected or dragged.
        UpdateHover(nullptr);
        DefaultProc(msg);
        return true;
    case WM_TIMER:
        // Other timers belong to the editor underneath.
        if (msg.WParam != kHintTimer)
            return TBlankEditor::Dispatch(msg);
        KillTimer(HWnd, kHintTimer);
        if (hoverTarget_ && !HoverStillOnTarget()) {
            // Forgotten, so that the next hover over the same element counts as new and starts the
            // timer again.
            hoverTarget_ = nullptr;
            return true;
        }
        if (hoverTarget_ && !hint_) {
            std::string comment;
            if (auto* field = AsFieldView(hoverTarget_); field && field->CellEditor)
                comment = field->Comment.Text();
            else if (auto* button = dynamic_cast<TButtonElement*>(hoverTarget_))
                comment = button->Comment.Text();
            else if (auto* box = dynamic_cast<TCheckboxElement*>(hoverTarget_))
                comment = box->Comment.Text();
            std::replace(comment.begin(), comment.end(), '|', '\r');
            // The row just below the element, at its left edge: with Y 5 and Height 2 the hint
            // starts at row 7 and leaves the element visible.
            POINT at = PixelsOfTextPos(hoverTarget_->X, hoverTarget_->Y + hoverTarget_->Height);
            ClientToScreen(HWnd, &at);
            if (!comment.empty())
                hint_ = THintWindow::Create(this, ShortStr(comment), at.y, at.x);
        }
        return true;
    default: return TBlankEditor::Dispatch(msg);
    }
}

// ------------------------------------------------------------------ frame --

TViewFrame::TViewFrame(TWindowBase* parent, const std::string& fileName, bool calculateAtOnce, bool compileOnly,
                       std::uint32_t compilerOptions)
    : TBlankEditorFrame(parent, nullptr)
{
    // The machine gets this frame as its parent, which is also the window its program exchange is
    // bound to.
    Editor = new TViewingMachine(this, compilerOptions, compileOnly, fileName, calculateAtOnce);
}

void TViewFrame::FillClassInfo(WNDCLASSEXA& info)
{
    TBlankEditorFrame::FillClassInfo(info);
    const ShortStr icon = LoadResString(kTextViewFrameIcon);
    // When the icon cannot be loaded, the one the base class chose stays.
    if (HICON loaded = LoadIconA(GetModuleHandleA(nullptr), std::string(icon.View()).c_str()))
        info.hIcon = loaded;
}

bool TViewFrame::Dispatch(TMessage& msg)
{
    // Lets other code recognise a viewer frame from its bare window handle; ViewingMachineOfWindow
    // asks this way before it looks up the object.
    if (msg.Message == kMsgViewFrameQuery) {
        msg.Result = kViewFrameAnswer;
        return true;
    }
    // The base class gets to see an ordinary resize, with the same width and height in LParam,
    // instead of a maximising.
    if (msg.Message == WM_SIZE && msg.WParam == SIZE_MAXIMIZED)
        msg.WParam = SIZE_RESTORED;
    // The blank editor's broadcasts about a blank file (its path).
    if (msg.Message == WM_COMMAND && Viewer() && msg.LParam) {
        // LParam is read as a pointer to text, so the sender must be in this process and keep the
        // text alive during the call. Commands with no LParam go on to the base class.
        const char* file = reinterpret_cast<const char*>(msg.LParam);
        if (LOWORD(msg.WParam) == cmBlankFileWritten) {
            Viewer()->SourceSaved(file);
            return true;
        }
        if (LOWORD(msg.WParam) == cmBlankViewerActivated) {
            Viewer()->SourceReloadRequest(file);
            return true;
        }
    }
    // Activated again: the viewer takes the focus (its current element's
    // cell takes it on); with no element current the child the user was
    // typing in gets it back.
    if (msg.Message == kFocusEditorMessage) {
        // The base moves the focus first; restoring the child before that would be undone.
        TBlankEditorFrame::Dispatch(msg);
        if (Viewer())
            Viewer()->RestoreFocusedChild();
        return true;
    }
    return TBlankEditorFrame::Dispatch(msg);
}

// Built afresh from the viewer's state: the changed-source notice if there is one, then what suits
// the current element, and the file name last. Buttons and check boxes get a pane only when they
// have a comment, a field gets one regardless.
std::vector<TStatusPane> TViewFrame::StatusPanes()
{
    std::vector<TStatusPane> panes;
    TViewingMachine* viewer = Viewer();
    if (!viewer)
        return panes;
    if (viewer->SourceChanged)
        panes.push_back({Text(kTextSourceChanged), 0});
    if (TBlankElement* element = viewer->CurrentElement) {
        if (auto* field = AsFieldView(element)) {
            std::string comment = CommentText(field->Comment.Text());
            if (!comment.empty())
                comment = "   " + comment;
            // The program option that shows element details.
            if (FirstOption(kFirstFieldDetails))
                comment += "   " + field->TypeName().Str() + "  " + (field->Ident ? field->Ident->Name : "") + "   ";
            panes.push_back({comment, 50});
            const bool insert = field->EditorStop && field->CellEditor && field->CellEditor->InsertMode;
            panes.push_back({insert ? "  " : Text(kTextOverwrite), 6});
        } else if (auto* button = dynamic_cast<TButtonElement*>(element)) {
            if (const std::string comment = CommentText(button->Comment.Text()); !comment.empty())
                panes.push_back({comment, 50});
        } else if (auto* box = dynamic_cast<TCheckboxElement*>(element)) {
            if (const std::string comment = CommentText(box->Comment.Text()); !comment.empty())
                panes.push_back({comment, 50});
        }
    }
    panes.push_back({" " + viewer->FileName + " ", 0x100C8});
    return panes;
}

// Null without a parent, or when the window was not made, as with a blank whose program fails to
// load or a hidden autorun blank that is already done.
TViewFrame* CreateForViewing(TWindowBase* parent, bool calculateAtOnce, const std::string& fileName,
                             bool fillFromArchive)
{
    if (!parent)
        return nullptr;
    auto* made = new TViewFrame(parent, fileName, calculateAtOnce, false, ViewingOptions());
    // Has to be set before OpenWindowEx, since creating the window runs Open, which reads the
    // flag.
    if (made->Viewer())
        made->Viewer()->FillFromArchive = fillFromArchive;
    // OpenWindowEx may answer null, and made must not be used after that; what follows goes by its
    // result.
    auto* frame = dynamic_cast<TViewFrame*>(OpenWindowEx(made, true));
    // The messages of a failed first run were brought forward before the
    // viewer was shown over them: they come forward again.
    if (frame && frame->Viewer() && frame->Viewer()->OpeningRunFailed && !HasNoSeriousNewMessage() &&
        MessageWindowHooks.Open)
        MessageWindowHooks.Open(true);
    return frame;
}

TViewFrame* OpenBlankForFilling(const std::string& fileName)
{
    TWindowBase* client = Application && Application->MainWindow ? Application->MainWindow->ClientWindow() : nullptr;
    return CreateForViewing(client, false, fileName);
}

TViewingMachine* ViewingMachineOfWindow(HWND window)
{
    // The answer to the query tells a viewer frame from other windows; null for a window that is
    // none.
    if (!window || SendMessageA(window, kMsgViewFrameQuery, 0, 0) != kViewFrameAnswer)
        return nullptr;
    auto* frame = dynamic_cast<TViewFrame*>(WindowObjectFromHandle(window));
    return frame ? frame->Viewer() : nullptr;
}

namespace {

// The open viewer filling the blank file (a document window of the client,
// or a window of its own), brought up; nil when there is none.
TViewFrame* ActivateViewerOf(TWindowBase& client, const std::string& fileName)
{
    // The handles are gathered first because activating a window changes the order that GetWindow
    // walks through.
    std::vector<HWND> windows;
    if (client.HWnd != nullptr)
        for (HWND child = GetWindow(client.HWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            windows.push_back(child);
    // Thread enumeration delivers top-level windows but not the client's children, so both passes
    // are needed to find frames of either kind.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM list) WINAPI -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    for (HWND window : windows) {
        auto* frame = dynamic_cast<TViewFrame*>(WindowObjectFromHandle(window));
        TViewingMachine* viewer = frame ? frame->Viewer() : nullptr;
        // Compares whole paths without regard to case, so "C:\A\PAY" matches "c:\a\pay" but not a
        // blank of that name in another folder. SameSource goes by the name part alone.
        if (viewer == nullptr || viewer->CompileOnly || lstrcmpiA(viewer->FileName.c_str(), fileName.c_str()) != 0)
            continue;
        if (IsIconic(window))
            ShowWindow(window, SW_RESTORE);
        // An MDI child has to be activated through its client; a window of its own is simply
        // raised.
        if (GetParent(window) == client.HWnd && client.HWnd != nullptr)
            SendMessageA(client.HWnd, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
        else
            BringWindowToTop(window);
        return frame;
    }
    return nullptr;
}

}  // namespace

// Opens a viewer for the blank in the editor, to fill it or, with forFilling false, just to
// compile it. The answer tells the editor whether a viewer was opened, an existing one was brought
// up, or nothing happened.
int OpenViewerForEditor(TBlankEditor& editor, bool forFilling)
{
    TWindowBase* frame = editor.Parent;
    TWindowBase* client = frame ? frame->Parent : nullptr;
    if (!client)
        return voNothing;
    // Filling a blank that a viewer already fills brings that viewer up;
    // the editor then tells it that its blank was written.
    if (forFilling && ActivateViewerOf(*client, editor.FileName))
        return voActivated;
    TWindowBase* opened =
        OpenWindowEx(new TViewFrame(client, editor.FileName, false, !forFilling, ViewingOptions()), true);
    // A compile-only frame has compiled when it is gone: the blank's
    // viewers hear of the new program all the same.
    return opened || !forFilling ? voOpened : voNothing;
}
