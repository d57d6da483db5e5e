// The dialog built-ins: a Yes/No question, the input dialog for one value
// or a choice from a list, a message box and the open-file dialog. Each is
// owned by the window of the run and titled by the module's name.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/list_nodes.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/ask_value_forms.h"
#include "script/builtins/builtin_bodies.h"
#include "script/builtins/builtin_errors.h"
#include "script/builtins/builtin_results.h"
#include "script/runtime/name_items.h"
#include "script/runtime/script_module.h"
#include "script/runtime/text_lines.h"
#include "script/runtime/value_types.h"
#include "ui/dialog.h"
#include "ui/dialog_utils.h"
#include "ui/file_dialogs.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/record_item.h"
#include "ui/value_fields.h"

namespace {

// Runs the dialogs a script can open and turns what the user did into the built-in's value.
// FnAskValue and FnAskValueStopping share AskValue, which takes its arguments from a block, runs
// RunAskDialog and then converts the result; FnEditText builds its own dialog over a text
// variable. Heap arguments in a block belong to the built-in that reads them and are released
// before it returns. Value dialogs and the text editor also record through SetLastDialogAnswer
// whether the user confirmed.
constexpr std::uint16_t kTextStoppedByUser = 14666;
constexpr std::uint16_t kTextAllFilesFilter = 14757;
constexpr std::uint16_t kTextChooseFileTitle = 22184;
constexpr std::uint16_t kTextBadValueType = 22086;
constexpr std::uint16_t kTextDialogFailed = 22155;
constexpr std::int16_t kAskValueHelp = 4203;
// Question icon, the owner's caption; Yes or (with the second flag) No first.
constexpr std::uint16_t kAskYesFirst = 0x103, kAskNoFirst = 0x303;
// OK with the second Cancel variant (id 74) or OK and Cancel (id 149).
constexpr std::uint16_t kStoppingButtons = 0x840, kCancellingButtons = 0x140;
// The radio buttons of a choice list carry a 16-bit word.
constexpr int kMostRadioItems = 16;
// Layout of the AskValue block: prompt and value take 256 bytes each, the type one byte at 512,
// the list pointer four bytes at 513, and the three numbers ten bytes each, from 517 up to 547.
constexpr std::size_t kPromptAt = 0, kValueAt = 256, kTypeAt = 512, kListAt = 513, kLengthAt = 517,
                      kMinimumAt = 527, kMaximumAt = 537;

// Null when the run's owner is not a window; the dialogs are then created with no owner window.
TWindowBase* RunWindow(TScriptContext* run) { return dynamic_cast<TWindowBase*>(GetRunOwner(run)); }

// Moves a text out of the block: the slot is cleared and the heap copy freed, so the block no
// longer refers to it. A null pointer gives an empty string.
std::string TakeHeapText(const TBlock& b, std::size_t at)
{
    char* text = static_cast<char*>(b.Pointer(at));
    b.PutPointer(at, nullptr);
    std::string taken = text != nullptr ? text : "";
    CStrFree(text);
    return taken;
}

bool Ask(TScriptContext* run, const std::string& question, bool yesFirst)
{
    return AskYesNo(GetRunOwner(run), question, yesFirst ? kAskYesFirst : kAskNoFirst);
}

TStringNode* ItemNodes(TNameList& list, int count)
{
    TStringNode* head = nullptr;
    // Goes from the last item to the first because a new node is put in front of the others: A, B,
    // C comes out in that order. A node that cannot be made is passed over and the chain stays
    // whole.
    for (int i = count - 1; i >= 0; --i)
        if (TStringNode* node = NewStringNode(ShortStr(list.At(i)->View()), head))
            head = node;
    return head;
}

// The input and text dialogs of a script: help goes first to the running
// module, the dialog's own topic only when the module does not take it.
class TScriptInputDialog : public TDialog {
public:
    using TDialog::TDialog;
    // Set after the dialog is created and before it runs, since the help command needs it.
    TScriptContext* Run = nullptr;

    void OnHelpCommand() override
    {
        if (!ModuleHelp(Run, kAskValueHelp))
            TDialog::OnHelpCommand();
    }
};

// The input dialog; cancelled answers 0 (IDCANCEL), failures -1.
int RunAskDialog(TScriptContext* run, const TBlock& b, std::uint8_t type, ValueBuffer& edited, std::uint16_t& choice,
                 bool stopping)
{
    ShortStr title;
    ModuleNameOrDefault(run, title);
    auto* dialog = TDialog::CreateBuiltDefault<TScriptInputDialog>(RunWindow(run), title.Str().c_str(), bkBottom);
    if (dialog == nullptr)
        return -1;
    dialog->Run = run;
    dialog->HelpContext = kAskValueHelp;
    const std::string prompt = b.Text(kPromptAt).Str();
    TWindow* control = nullptr;
    // The data the dialog reads and writes: the value buffer for typed values, replaced by the
    // 16-bit choice for a list.
    void* record = &edited;
    switch (type) {
    case AskValueListType: {
        auto* list = static_cast<TNameList*>(b.Pointer(kListAt));
        // Items past the sixteenth are not offered. With no list or an empty one no control is
        // made, and the call ends as a failure below.
        const int count = list != nullptr ? std::min<int>(list->Count, kMostRadioItems) : 0;
        if (count == 0)
            break;
        const long double wanted = std::round(b.Number(kValueAt));
        // The script counts items from 1, the radio group from 0. With five items, 9 is held to 5
        // and becomes 4, while 0 is raised to 1 and becomes 0. Clamping before the cast keeps a
        // huge number from overflowing the word.
        choice = static_cast<std::uint16_t>(std::clamp<long double>(wanted, 1, count) - 1);
        control = CreateRadioGroup(dialog, 2, 2, ItemNodes(*list, count), nullptr, false);
        record = &choice;
        break;
    }
    case TypeNumber:
        control = new TNumericValueField(dialog, 2, 2, 20, kFreeDecimals, b.Number(kMinimumAt), b.Number(kMaximumAt),
                                         false);
        break;
    case TypeString: {
        const long double asked = b.Number(kLengthAt);
        // The length is held between 1 and 250 while still a real number, so the cast cannot
        // overflow. The field is at most 100 wide: a length of 180 gives width 100 and still
        // passes 180 as the length.
        const int length = asked < 1 ? 1 : asked > 250 ? 250 : static_cast<int>(asked);
        control = new TInputField(dialog, 2, 2, std::min(length, 100), 1, static_cast<std::uint16_t>(length));
        break;
    }
    case TypeDate: control = new TDateValueField(dialog, 2, 2, prompt.c_str()); break;
    case TypeTime: control = new TTimeValueField(dialog, 2, 2, prompt.c_str()); break;
    default: break;
    }
    // A type without a case above also arrives here with no control. The dialog has not run yet,
    // so it must be disposed of here; after ExecDialogConfirmed it must not be touched.
    if (control == nullptr || !dialog->AddControl(control, prompt.c_str()) ||
        !dialog->AddStandardButtons(stopping ? kStoppingButtons : kCancellingButtons)) {
        DisposeObject(dialog);
        return -1;
    }
    // Both results are above zero, so the caller recognises a failure by a negative number.
    return ExecDialogConfirmed(dialog, record) ? IDOK : IDCANCEL;
}

// The answer for a cancelled dialog when the run goes on: a value of the type asked for, so the
// script can use it without testing its type. For a date that is 1 January 1980.
void EmptyValue(std::uint8_t type, ValueBuffer& value, ValueType& resultType)
{
    value.Clear();
    switch (type) {
    case TypeDate: AnswerDate(value, resultType, EncodeDayNumber(1, 1, 1980)); break;
    case TypeString: AnswerText(value, resultType, ShortStr()); break;
    case TypeTime: value.SetTime(0); resultType = TypeTime; break;
    default: AnswerNumber(value, resultType, 0); break;
    }
}

bool AskValue(TScriptContext* run, void* block, ValueBuffer& value, ValueType& type, bool stopping)
{
    const TBlock b(block, AskValueArgsSize);
    const std::uint8_t valueType = b.Byte(kTypeAt);
    // A logical value is asked as a Yes/No question instead of the input dialog. Here No is an
    // ordinary answer, so the stopping flag has no effect.
    if (valueType == TypeLogical) {
        ValueBuffer given;
        b.GetValue(kValueAt, given);
        FreeAskValueArgs(block);
        // The default button follows the default value given.
        const bool yes = Ask(run, b.Text(kPromptAt).Str(), given.Logical());
        SetLastDialogAnswer(yes ? 1 : 0);
        return AnswerLogical(value, type, yes);
    }
    // Other types cannot be edited. The arguments are freed on this path too, before the error
    // names the types that are allowed.
    if (valueType != AskValueListType && valueType != TypeNumber && valueType != TypeString &&
        valueType != TypeDate && valueType != TypeTime) {
        FreeAskValueArgs(block);
        ShortStr names;
        TypeSetNames(TypeBit(TypeNumber) | TypeBit(TypeString) | TypeBit(TypeDate) | TypeBit(TypeTime), names);
        ReportBuiltinError(run, kTextBadValueType, names);
        return false;
    }
    ValueBuffer edited;
    b.GetValue(kValueAt, edited);
    std::uint16_t choice = 0;
    // The arguments are freed after the dialog, not before, because RunAskDialog still takes the
    // list and the limits from the block.
    const int result = RunAskDialog(run, b, valueType, edited, choice, stopping);
    FreeAskValueArgs(block);
    if (result < 0) {
        ReportBuiltinError(run, kTextDialogFailed);
        return false;
    }
    SetLastDialogAnswer(result == IDOK ? 1 : 0);
    if (result == IDOK) {
        // Back to the script's counting from 1: the first button, choice 0, answers 1.
        if (valueType == AskValueListType)
            return AnswerNumber(value, type, choice + 1);
        std::memcpy(value.Raw, edited.Raw, sizeof value.Raw);
        type = valueType;
        return true;
    }
    if (stopping) {
        // The call itself still succeeds with 0; the run is ended through StopRun rather than by
        // reporting an error.
        ShowInfoBox(GetRunOwner(run), LoadResString(kTextStoppedByUser).View());
        StopRun(run);
        return AnswerNumber(value, type, 0);
    }
    // A cancelled list answers the number 0, which cannot be mistaken for an item as those start
    // at 1.
    EmptyValue(valueType == AskValueListType ? TypeNumber : valueType, value, type);
    return true;
}

// The text editor's dialog: the edit control's text is taken when the
// dialog is confirmed, before its windows go.
class TEditTextDialog : public TScriptInputDialog {
public:
    using TScriptInputDialog::TScriptInputDialog;
    TInputField* Edit = nullptr;
    std::string Text;
    std::string* Edited = nullptr;  // the caller's: the dialog is gone after the run
    bool ReadOnlyText = false;
    int MaxLength = 0;  // 0: no limit

    void SetupControls() override
    {
        // The base class goes first, because the edit control needs its window before it can take
        // messages.
        TScriptInputDialog::SetupControls();
        if (Edit == nullptr || Edit->HWnd == nullptr)
            return;
        // The limit applies to what the user types or pastes, not to text set by the program, so a
        // longer text is still shown whole. 0 sets the control's own maximum.
        SendMessageA(Edit->HWnd, EM_LIMITTEXT, static_cast<WPARAM>(MaxLength), 0);
        SetWindowTextA(Edit->HWnd, Text.c_str());
        SendMessageA(Edit->HWnd, EM_SETREADONLY, ReadOnlyText ? TRUE : FALSE, 0);
    }
    void Ok(TMessage& msg) override
    {
        if (Edit != nullptr && Edit->HWnd != nullptr) {
            const int length = GetWindowTextLengthA(Edit->HWnd);
            // One more than the length, for the zero GetWindowTextA writes at the end; the resize
            // below drops it again.
            std::string text(static_cast<std::size_t>(length) + 1, '\0');
            GetWindowTextA(Edit->HWnd, text.data(), length + 1);
            text.resize(static_cast<std::size_t>(length));
            if (Edited != nullptr)
                *Edited = std::move(text);
        }
        TScriptInputDialog::Ok(msg);
    }
};

// The letter must be passed in upper case; the options may hold either case, so R also finds r.
bool HasOption(const ShortStr& options, char letter)
{
    for (char c : options.View())
        if (c == letter || c == letter - 'A' + 'a')
            return true;
    return false;
}

constexpr std::string_view kLineBreak = "\r\n";
constexpr int kEditWidth = 50, kEditHeight = 15;

}  // namespace

LV_FUNCTION(FnEditText)
{
    const TBlock b(block, 784);
    auto* lines = static_cast<TTextVariable*>(b.Pointer(768));
    ShortStr title = b.Text(0);
    if (title.Empty())
        ModuleNameOrDefault(run, title);
    const ShortStr options = b.Text(512);
    // R shows the text without letting it be changed. L joins the lines with line breaks for
    // editing and splits them there afterwards.
    const bool readOnly = HasOption(options, 'R'), joined = HasOption(options, 'L');
    // A width or height of zero or less takes the default, 50 by 15.
    const int width = b.Int(772) > 0 ? b.Int(772) : kEditWidth;
    const int height = b.Int(776) > 0 ? b.Int(776) : kEditHeight;
    auto* dialog =
        TDialog::CreateBuiltDefault<TEditTextDialog>(RunWindow(run), title.Str().c_str(), bkBottom);
    if (dialog == nullptr) {
        ReportBuiltinError(run, kTextDialogFailed);
        return false;
    }
    dialog->Run = run;
    dialog->HelpContext = kAskValueHelp;
    dialog->ReadOnlyText = readOnly;
    dialog->MaxLength = b.Int(780) > 0 ? b.Int(780) + 1 : 0;
    if (lines != nullptr)
        dialog->Text = joined ? TextObjectToPCharAll(lines, kLineBreak) : TextObjectToPChar(lines, "");
    dialog->Edit = TInputField::CreateMultiLine(dialog, 2, 2, width, height, 255);
    if (dialog->Edit == nullptr || !dialog->AddControl(dialog->Edit, b.Text(256).Str().c_str()) ||
        !dialog->AddStandardButtons(kCancellingButtons)) {
        DisposeObject(dialog);
        ReportBuiltinError(run, kTextDialogFailed);
        return false;
    }
    // Starts as the text shown, so it holds something sensible even if the dialog writes nothing.
    // It lives here because the dialog is gone once it has run.
    std::string edited = dialog->Text;
    dialog->Edited = &edited;
    const bool confirmed = ExecDialogConfirmed(dialog, nullptr);
    // Cancelled or read-only, the variable keeps its lines. They are refilled the way they were
    // read, so the two branches must stay paired with those that filled Text.
    if (confirmed && !readOnly && lines != nullptr) {
        TextObjectClearLines(lines);
        if (joined)
            TextObjectSplit(lines, edited, kLineBreak);
        else
            TextObjectFromPChar(lines, edited);
    }
    SetLastDialogAnswer(confirmed ? 1 : 0);
    return AnswerLogical(value, type, confirmed);
}

LV_FUNCTION(FnAsk)
{
    const TBlock b(block, 5);
    const std::string question = TakeHeapText(b, 0);
    // The byte after the four-byte text pointer chooses the default button: non-zero puts it on
    // Yes.
    return AnswerLogical(value, type, Ask(run, question, b.Byte(4) != 0));
}

// Cancelling ends the run, except for a logical value.
LV_FUNCTION(FnAskValueStopping) { return AskValue(run, block, value, type, true); }

// Cancelling gives an empty value and the script goes on.
LV_FUNCTION(FnAskValue) { return AskValue(run, block, value, type, false); }

LV_PROCEDURE(ProcMessage)
{
    const TBlock b(block, 4);
    ShowMessageBox(GetRunOwner(run), TakeHeapText(b, 0), BoxWarning | BoxOwnerTitle);
    return true;
}

LV_FUNCTION(FnChooseFile)
{
    const TBlock b(block, 1024);
    ShortStr fileName = b.Text(0), title = b.Text(256);
    const ShortStr filterName = b.Text(512), filterPattern = b.Text(768);
    if (title.Empty())
        title = LoadResString(kTextChooseFileTitle);
    // The filter added last is shown first: the extra one before "all files".
    std::string all(LoadResString(kTextAllFilesFilter).View());
    all += '\0';
    all += '*';
    TStringNode* filters = NewStringNode(ShortStr(all), nullptr);
    // The script's own filter needs both its name and its pattern; with one missing, or if its
    // node cannot be made, "all files" stands alone.
    if (!filterName.Empty() && !filterPattern.Empty()) {
        std::string extra(filterName.View());
        extra += '\0';
        extra += filterPattern.View();
        if (TStringNode* head = NewStringNode(ShortStr(extra), filters))
            filters = head;
    }
    int index = 1;
    // Cancelling is not an error: the script gets an empty text.
    if (!RunFileDialog(RunWindow(run), title, filters, index, fdOpenOrCreate, fileName))
        return AnswerText(value, type, ShortStr());
    ShortStr full;
    // A relative choice is expanded first, so the script receives a full path, in upper case.
    ExpandPath(fileName, full);
    return AnswerText(value, type, UpperShort(full));
}
