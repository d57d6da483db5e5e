// The script message window, its hooks and the jump to a message's source.
#include "app/script_message_window.h"

#include <windows.h>

#include <new>

#include "ui/application_base.h"
#include "app/window_menu_sets.h"
#include "blanks/editor/blank_editor_openers.h"
#include "core/file_utils.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "editors/found_file_entries.h"
#include "editors/source_opening.h"
#include "reports/table_window.h"
#include "script/runtime/diagnostics_logs.h"
#include "script/runtime/script_messages.h"
#include "ui/dialog_utils.h"

namespace {

// Shows the shared script message list as a table and leads from a message to its source. The view
// keeps no messages itself: rows, status and commands go back to ScriptMessages() with the row
// number as index, so a changed list needs a table reload. Other code reaches the window through
// MessageWindowHooks, which look up the MDI frame by its kind and then work on the view inside it.
constexpr uint16_t kWindowStyle = 0x1070;
constexpr uint16_t kTextMessage = 22017, kTextPosition = 22018, kTextTime = 15082;
constexpr int32_t kMessageColumn = 0x5002D, kPositionColumn = 0x10019, kTimeColumn = 0x10016;
// Rows of long messages may take two lines.
constexpr uint16_t kTwoLineRows = 0x201;

// Null for a row outside the list, so callers may pass CurRow unchecked even when the list is
// empty. The caller borrows the message and must not keep it past a clearing of the list.
const TScriptMessage* MessageAt(int row)
{
    const auto& messages = ScriptMessages().Messages;
    return row >= 0 && size_t(row) < messages.size() ? messages[size_t(row)] : nullptr;
}

ShortStr Upper(const ShortStr& text) { return UpperShort(text); }

}  // namespace

TErrorWindow::TErrorWindow(TWindowBase* parent) : TReportWindow(parent, kWindowStyle) {}

// Defined here because the header only forward-declares TExtActionMenu, and the unique_ptr needs
// the complete type to delete it.
TErrorWindow::~TErrorWindow() = default;

const char* TErrorWindow::SettingsSection() { return "ErrorWin"; }

ShortStr TErrorWindow::GetTitle()
{
    ShortStr caption;
    MessageWindowCaption(caption);
    return caption;
}

int TErrorWindow::RowCount() { return int(ScriptMessages().Messages.size()); }

uint16_t TErrorWindow::RowLineRange() { return kTwoLineRows; }

TStringValueNode* TErrorWindow::RowItems(int row)
{
    // The header row is not an index into the list, so it is answered before the message lookup.
    if (row == kHeaderRow)
        return ReportCells({{LoadResString(kTextMessage).Str(), kMessageColumn},
                            {LoadResString(kTextPosition).Str(), kPositionColumn},
                            {LoadResString(kTextTime).Str(), kTimeColumn}});
    const TScriptMessage* message = MessageAt(row);
    if (message == nullptr)
        return nullptr;
    ShortStr position;
    MessagePositionText(*message, position);
    const int32_t attribute = int32_t(MessageRowAttribute(*message));
    return ReportCells({{std::string(message->TextView()), attribute},
                        {position.Str(), attribute},
                        {std::string(HeapStrView(message->TimeText)), attribute}});
}

std::vector<std::string> TErrorWindow::StatusItems()
{
    ShortStr text;
    MessageStatusText(MessageAt(CurRow), text);
    // The severity text is copied into the vector first, because the same buffer is overwritten
    // with the run mode next.
    std::vector<std::string> items{text.Str()};
    // The run mode has a pane of its own after the severity.
    MessageRunModeText(text);
    if (!text.Empty())
        items.push_back(text.Str());
    // The base view's items come last. Moving from them is fine, as they sit in a temporary vector
    // that lives until the loop ends.
    for (std::string& item : TReportWindow::StatusItems())
        items.push_back(std::move(item));
    return items;
}

void TErrorWindow::DoCommand(uint16_t& command)
{
    // The command is passed by reference and 0 means handled. This shared step goes first, so a
    // command it clears stops at case 0. The default branch returns early to keep whatever the
    // base class leaves in command.
    ReportWindowCommand(this, command);
    switch (command) {
        case 0: return;
        case cmOpenRow: ShowMessageSource(MessageAt(CurRow)); break;
        case cmClearMessages: {
            TScriptMessageList& list = ScriptMessages();
            // The run mode and log kind belong to the messages being removed, so they are reset
            // with them and before the reload. Opening the log after a clear therefore passes
            // LogKindNone.
            list.RunMode = 0;
            list.LogKind = LogKindNone;
            ClearScriptMessages();
            TableViewReload(this);
            break;
        }
        case cmOpenMessageLog: OpenMessageLog(ScriptMessages().LogKind); break;
        default: TReportWindow::DoCommand(command); return;
    }
    command = 0;
}

bool TErrorWindow::CommandEnabled(uint16_t command)
{
    switch (command) {
        case cmOpenRow: return MessageAt(CurRow) != nullptr;
        case cmClearMessages: return !ScriptMessages().Messages.empty();
        case cmOpenMessageLog: return true;
        default: return TReportWindow::CommandEnabled(command);
    }
}

void TErrorWindow::OnSetFocus(TMessage& msg)
{
    // Made at the first focus, when the window handle exists, and kept for later ones. If creation
    // gives null, the window works without the menu and the next focus tries again.
    if (!menu_)
        menu_ = CreateWindowMenuSet(kSetErrorWindow, HWnd);
    if (menu_)
        menu_->Activate();
    TReportWindow::OnSetFocus(msg);
}

void TErrorWindow::OnKillFocus(TMessage& msg)
{
    if (menu_)
        menu_->Deactivate();
    TReportWindow::OnKillFocus(msg);
}

void TErrorWindow::OnDestroy(TMessage& msg)
{
    // Released before the base class handles the destruction, since the menu set was made for this
    // window's handle.
    menu_.reset();
    TReportWindow::OnDestroy(msg);
}

TErrorWindow* FindMessageWindow()
{
    auto* frame = dynamic_cast<TTableWindow*>(FindMdiChildByKind(kMessageWindowKind, false));
    return frame ? dynamic_cast<TErrorWindow*>(frame->View) : nullptr;
}

TErrorWindow* OpenMessageWindow(bool activate)
{
    // An existing window is reused, so there is one per kind; activate only affects this lookup.
    if (auto* frame = dynamic_cast<TTableWindow*>(FindMdiChildByKind(kMessageWindowKind, activate))) {
        return dynamic_cast<TErrorWindow*>(frame->View);
    }
    if (MainWindowHandle() == nullptr)
        return nullptr;
    ShortStr caption;
    MessageWindowCaption(caption);
    auto* window = TTableWindow::Create<TMadeTableWindow>(
        nullptr, twPlain, nullptr, caption.Str().c_str(),
        [](TTableWindow& frame, void*) -> TTableView* { return new (std::nothrow) TErrorWindow(&frame); });
    if (window == nullptr)
        return nullptr;
    // Later lookups find the window by this kind. It is set before the handle is created, so it is
    // already in place during creation.
    window->Kind = kMessageWindowKind;
    // Until the handle exists the frame still has to be disposed of here; after success it is left
    // alive and only its view is returned.
    if (!window->CreateHandle()) {
        DisposeObject(window);
        return nullptr;
    }
    return dynamic_cast<TErrorWindow*>(window->View);
}

void ShowMessageSource(const TScriptMessage* message)
{
    if (message == nullptr || message->FileView().empty())
        return;
    const std::string_view fileText = message->FileView();
    // The file text may carry an element after a semicolon: "FORM.BLW;TOTAL" gives the name
    // FORM.BLW and the element TOTAL. Without a semicolon, find returns npos, the whole text is
    // the name and the element stays empty.
    const size_t semicolon = fileText.find(';');
    const ShortStr name = TrimShort(ShortStr(fileText.substr(0, semicolon)));
    if (name.Empty())
        return;
    const std::string element = semicolon == std::string_view::npos ? std::string() : std::string(fileText.substr(semicolon + 1));
    ShortStr path;
    ExpandPath(name, path);
    ShortStr extension;
    GetFileExt(path, extension);
    extension = Upper(extension);
    const TTextPosition position{message->Column, message->Line, 0};
    if (extension == ShortStr("BLW")) {
        if (message->Line == 0 && !element.empty())
            OpenBlankEditor(path.Str(), element, message->Column);
        else
            OpenBlankEditorAt(path.Str(), position);
        return;
    }
    if (extension == ShortStr("TOP")) {
        OpenTypicalOperationsFile(path, message->Line);
        return;
    }
    // The check comes after the BLW and TOP branches, so those openers are called even for a
    // missing file.
    if (!FileExistsShort(path))
        return;
    std::string file = path.Str();
    if (extension == ShortStr("LVC")) {
        // A compiled library leads to the source beside it: TAX.LVC becomes TAX.LVL. Cutting three
        // characters fits because the extension was just matched as LVC. Both files must exist, or
        // nothing opens.
        file.replace(file.size() - 3, 3, "LVL");
        if (!FileExistsShort(ShortStr(file)))
            return;
        OpenLibrarySource(file, "", &position);
        return;
    }
    if (extension == ShortStr("LVL"))
        OpenLibrarySource(file, "", &position);
    else
        OpenSourceFile(file, &position);
}

void BindScriptMessageWindow()
{
    MessageWindowHooks.Open = [](bool activate) { return OpenMessageWindow(activate) != nullptr; };
    MessageWindowHooks.Find = [] { return FindMessageWindow() != nullptr; };
    // Reloading never creates the window; without one the call does nothing.
    MessageWindowHooks.Reload = [] {
        if (TErrorWindow* window = FindMessageWindow())
            TableViewReload(window);
    };
    MessageWindowHooks.HasFocus = [] {
        const TErrorWindow* window = FindMessageWindow();
        return window != nullptr && window->HasFocus();
    };
    // Having no main window counts as not disabled.
    MessageWindowHooks.MainWindowDisabled = [] {
        HWND main = MainWindowHandle();
        return main != nullptr && !IsWindowEnabled(main);
    };
    MessageWindowHooks.ShowSource = [](const TScriptMessage& message) { ShowMessageSource(&message); };
}
