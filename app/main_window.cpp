// TMainWindow: construction and set-up, the routing of commands and
// program notifications, private messages, timers, link commands by
// WM_COPYDATA, the mouse wheel, the help mode and the end of the session.
#include "app/main_window.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "app/accounting_app.h"
#include "app/calculator_messages.h"
#include "app/command_dispatcher.h"
#include "app/dde_link_server.h"
#include "app/dde_report_topics.h"
#include "app/link_command.h"
#include "app/main_menu.h"
#include "app/toolbar_defs.h"
#include "app/main_win_settings.h"
#include "app/shell_options.h"
#include "app/backup_module.h"
#include "app/help_system.h"
#include "app/shell_services.h"
#include "app/startup_sequence.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "ui/theme.h"
#include "ui/waiter.h"

namespace {

// Ties the program's window to its commands: the constructor reads the settings, and creation
// builds menu bar, toolbar, status bar, timers and link server. Dispatch sorts the messages; an
// ordinary command is tried on the focused document window, then on the frame, then on the
// application object. The focused window is also asked whether menu items and buttons are enabled
// and for the hint text. HelpMode and Tracker change how clicks, cursors and system commands are
// treated. The menu bar must be built before the toolbar rules and the layout run, and OnDestroy
// needs the live handle to save the placement.
constexpr UINT kDayChangeMs = 10000;
constexpr UINT kSecondMs = 1000;
constexpr UINT kBackupMs = 600000;
// A window that gives this answer to a help query ends the search in HelpLookup without opening
// help.
constexpr int16_t kNoHelp = -13;
constexpr int kMaxLinkCommand = 255;

}  // namespace

TMainWindow::TMainWindow(TAccountingApp* app, const char* title) : TMdiFrameWindow(title, nullptr), App(app) {
  if (Status != wsReady) return;
  // The menu bar, toolbar, status bar and their hint and enable lists are
  // built from the menu description when that part joins.
  if (ClientWnd) ClientWnd->ExStyle |= WS_EX_CLIENTEDGE;
  ReadMainWinSettings(*this);
  if (App) App->DisableStartCommands(this);
  WheelMessage = RegisterWindowMessageA("MSWHEEL_ROLLMSG");
  // Starting from today keeps the first timer tick from seeing a change of day.
  LastDay = Today();
  Asking = false;
}

TMainWindow::~TMainWindow() {
  // The handle goes while this object is still a main window: its
  // WM_DESTROY handling (the placement saved, the timers and the DDE server
  // ended) would not run from the base classes' destructors.
  DestroyHandle();
  // The toolbar object must outlive DestroyHandle, because notifications that arrive during
  // destruction still go through it in OnNotify.
  delete Toolbar;
}

const char* TMainWindow::ClassName() { return kMainWindowClass; }

void TMainWindow::FillClassInfo(WNDCLASSEXA& info) {
  TMdiFrameWindow::FillClassInfo(info);
  HICON icon = LoadIconA(ProgramInstance(), "MAINICON");
  if (icon) {
    info.hIcon = icon;
    info.hIconSm = static_cast<HICON>(LoadImageA(ProgramInstance(), "MAINICON", IMAGE_ICON, 16, 16, LR_SHARED));
  }
  // Without these two bits a size change does not invalidate the whole client area, which spares
  // the bars and documents a full repaint.
  info.style &= ~UINT(CS_HREDRAW | CS_VREDRAW);
}

void TMainWindow::AfterCreate() {
  TMdiFrameWindow::AfterCreate();
  SetupWindow();
}

void TMainWindow::BuildMenuBar() {
  // The toolbar object comes first so that buttons can be gathered while the menu is built; its
  // control is created only after the user's buttons are added.
  Toolbar = new TToolbar(HWnd, ToolbarStyle);
  std::vector<TMenuNode> nodes = MainMenuBuild();
  MenuHandle = BuildMenuHandle(*this, nodes, App ? &App->AcceleratorList : nullptr);
  // The buttons of LVTBAR.INI follow the built-in ones.
  AddUserToolbarButtons(*this, *Toolbar);
  SetMenu(HWnd, MenuHandle);
  AttachWindowMenu();
  if (!Toolbar->Create()) {
    delete Toolbar;
    // A failed toolbar leaves a null pointer, which Layout, OnNotify, OnCommand and
    // ApplyToolbarRules test for, so the window works on without it.
    Toolbar = nullptr;
  }
  StatusBar = CreateStatusBar(HWnd, MainStatusPanes);
}

// The window menu is recognised by content, not position: it is the first popup of the bar that
// directly holds a command from cmArrangeIcons to cmCloseChildren. Without such a popup
// WindowMenuIndex stays -1 and ChildMenuPos keeps its value.
void TMainWindow::AttachWindowMenu() {
  WindowMenuIndex = -1;
  HMENU windowMenu = nullptr;
  const int count = MenuHandle ? GetMenuItemCount(MenuHandle) : 0;
  for (int i = 0; i < count && !windowMenu; ++i) {
    HMENU popup = GetSubMenu(MenuHandle, i);
    if (!popup) continue;
    for (int j = 0, n = GetMenuItemCount(popup); j < n; ++j) {
      const UINT id = GetMenuItemID(popup, j);
      if (!GetSubMenu(popup, j) && id >= cmArrangeIcons && id <= cmCloseChildren) {
        WindowMenuIndex = i;
        windowMenu = popup;
        break;
      }
    }
  }
  if (WindowMenuIndex >= 0) ChildMenuPos = WindowMenuIndex;
  if (!windowMenu || !ClientWnd || !ClientWnd->HWnd) return;
  // The client was made before the menu bar and so holds no window menu.
  SendMessageA(ClientWnd->HWnd, WM_MDISETMENU, reinterpret_cast<WPARAM>(MenuHandle),
               reinterpret_cast<LPARAM>(windowMenu));
  // WM_MDISETMENU alone does not update what is shown; the refresh and then DrawMenuBar are needed
  // for that.
  SendMessageA(ClientWnd->HWnd, WM_MDIREFRESHMENU, 0, 0);
  DrawMenuBar(HWnd);
}

void TMainWindow::SetupWindow() {
  BuildMenuBar();
  ApplyToolbarRules();
  HelpCursor = LoadCursorA(ProgramInstance(), "HELPCURSOR");
  SetTimer(HWnd, kTimerDayChange, kDayChangeMs, nullptr);
  SetTimer(HWnd, kTimerBackup, kBackupMs, nullptr);
  SetTimer(HWnd, kTimerSecond, kSecondMs, nullptr);
  RECT area{};
  GetClientRect(HWnd, &area);
  // Layout refuses to work until the client window and the status bar exist, so it is called here
  // once BuildMenuBar has made the bars.
  Layout(SIZE_RESTORED, area.right, area.bottom);
  Link = new TLinkServer(HWnd, ReportTopicOpener());
}

// ---------------------------------------------------------------- dispatch --

bool TMainWindow::Dispatch(TMessage& msg) {
  // Registered messages get their numbers at run time and cannot be case labels. A failed
  // registration gives 0, which would match WM_NULL without the first test.
  if (WheelMessage && msg.Message == WheelMessage) {
    ForwardWheel(msg);
    return true;
  }
  if (LVWM_ASK && msg.Message == LVWM_ASK) {
    AnswerCalcQuestion(msg);
    return true;
  }
  switch (msg.Message) {
    case kMsgAppCommand: OnAppCommand(msg); return true;
    case kMsgAfterDocumentsClosed: RunAfterDocumentsClosed(); return true;
    case kMsgHintText: OnHintQuery(msg); return true;
    case kMsgCommandEnabled: msg.Result = App && App->CommandEnabled(msg.WParamLo()) ? 1 : 0; return true;
    case WM_COPYDATA: OnCopyData(msg); return true;
    case WM_ENDSESSION: OnEndSession(msg); return true;
    case WM_TIMER: OnTimer(msg); return true;
    case WM_INITMENUPOPUP: OnInitMenuPopup(msg); return true;
    case WM_MENUSELECT: OnMenuSelect(msg); return true;
    case WM_SETCURSOR: OnSetCursor(msg); return true;
    case WM_NCLBUTTONDOWN:
      // In help mode a click on the frame outside the menu only beeps, so the window cannot be
      // moved, sized or closed by it.
      if (HelpMode && msg.WParam != HTMENU) {
        MessageBeep(0);
        return true;
      }
      DefaultProc(msg);
      return true;
    case WM_SYSKEYDOWN:
      // Escape arrives as a system key when Alt is down or when no window has the keyboard focus.
      if (HelpMode && msg.WParam == VK_ESCAPE) EndHelpMode();
      DefaultProc(msg);
      return true;
    case WM_HELP: {
      auto* info = reinterpret_cast<HELPINFO*>(msg.LParam);
      if (info && info->iContextType == HELPINFO_MENUITEM)
        RunHelpCommand(CommandHelpId(SelectedCommand));
      else
        DefaultProc(msg);
      return true;
    }
    case WM_NCACTIVATE:
      if (!msg.WParam) CloseSplashNow();
      DefaultProc(msg);
      return true;
    case WM_SYSCOMMAND: {
      CloseSplashNow();
      // While a tracker runs, the window is neither closed nor its menu opened.
      UINT command = UINT(msg.WParam) & 0xFFF0;
      if (Tracker && (command == SC_CLOSE || command == SC_MOUSEMENU || command == SC_KEYMENU)) return true;
      return TMdiFrameWindow::Dispatch(msg);
    }
    default: return TMdiFrameWindow::Dispatch(msg);
  }
}

// ---------------------------------------------------------------- commands --

namespace {
// Holds one waiting action. A second CloseDocumentsThen before the message is handled replaces the
// first, and the later of the two messages then finds it empty.
void (*g_afterDocumentsClosed)() = nullptr;
}  // namespace

void TMainWindow::CloseDocumentsThen(void (*action)()) {
  HWND main = MainWindowHandle();
  if (!main) return;
  g_afterDocumentsClosed = action;
  // Posting lets the caller return first, so a document window can ask for this from its own code
  // and not be closed underneath it.
  PostMessageA(main, kMsgAfterDocumentsClosed, 0, 0);
}

void TMainWindow::RunAfterDocumentsClosed() {
  // The slot is emptied before anything runs, so an action may itself call CloseDocumentsThen
  // without its request being wiped out.
  void (*action)() = std::exchange(g_afterDocumentsClosed, nullptr);
  if (!action) return;
  if (App) App->CloseAllDocuments();
  action();
}

// True means the command is finished and OnCommand stops. That takes a zero answer from a window
// that still exists and reports the command as enabled. A window that closed itself while handling
// the command gives false, so the command also travels on to the frame and the application.
bool TMainWindow::RunCommandOnFocused(TMessage& msg, uint16_t command) {
  HWND target = FocusedDocWindow();
  if (!target || target == HWnd || (ClientWnd && target == ClientWnd->HWnd)) return false;
  LRESULT answer = SendMessageA(target, WM_COMMAND, msg.WParam, msg.LParam);
  return answer == 0 && IsWindow(target) && SendMessageA(target, kMsgCommandEnabled, command, 0) != 0;
}

void TMainWindow::OnCommand(TMessage& msg) {
  uint16_t id = msg.WParamLo();
  // Picking a command in help mode explains it and does not run it; picking the help mode command
  // again just leaves the mode.
  if (HelpMode) {
    EndHelpMode();
    if (id != kCmHelpMode) RunHelpCommand(CommandHelpId(id));
    return;
  }
  switch (id) {
    case kCmHelpForWindow: HelpLookup(3, nullptr); return;
    case kCmHelpContents: RunHelpCommand(0); return;
    case kCmHelpOfKind: HelpLookup(msg.WParamHi(), reinterpret_cast<HWND>(msg.LParam)); return;
    case kCmHelpMode:
      if (HelpCursor && !HelpMode) {
        HelpMode = true;
        SavedCursor = SetCursor(HelpCursor);
        // Windows passes mouse clicks on a disabled child to its parent, so clicks on documents
        // now reach OnLButtonDown of this window.
        if (ClientWnd) ClientWnd->Disable();
      }
      return;
    default: break;
  }
  // A toolbar button is its menu command (the control names itself in lParam).
  if (Toolbar && msg.LParam != 0 && reinterpret_cast<HWND>(msg.LParam) == Toolbar->Handle()) msg.LParam = 0;
  // Control notifications and the standard Exit take the framework's way.
  if (msg.LParam != 0 || id == cmExit) {
    TMdiFrameWindow::OnCommand(msg);
    return;
  }
  if (RunCommandOnFocused(msg, id)) return;
  // The frame's own commands (the MDI arrangement), then the dispatcher.
  if (id < kFirstUnnumberedCommandId)
    DispatchAs(this, msg, CommandNumber(id), DispatchKind::Command);
  else
    DefaultProc(msg);
  // HandleCommand works on this copy. If it comes back as 0 the result is 0, the same sign for a
  // handled command that RunCommandOnFocused looks for; otherwise the result is 1.
  uint16_t command = id;
  if (App) App->HandleCommand(command);
  msg.Result = command == 0 ? 0 : 1;
}

void TMainWindow::OnAppCommand(TMessage& msg) {
  uint16_t id = msg.WParamLo();
  msg.Result = 0;
  if (id == kNotifyStatusBar) {
    RepaintStatusBar();
    return;
  }
  if (id == cmReportCopyLink) {
    if (Link && msg.LParam) Link->CopySelectionLink(reinterpret_cast<TTableView*>(msg.LParam));
    return;
  }
  uint16_t command = id;
  if (App) App->HandleCommand(command);
  // Every document window hears it, whether or not the dispatcher took it.
  BroadcastCommand(id, msg.LParam);
  // New fonts can change the heights of the bars, so the client area is fitted between them again.
  if (id == kNotifyFontsChanged && HWnd) {
    RECT area{};
    GetClientRect(HWnd, &area);
    Layout(SIZE_RESTORED, area.right, area.bottom);
  }
}

void TMainWindow::BroadcastCommand(uint16_t command, LPARAM lParam) {
  HWND parent = ClientWnd && ClientWnd->HWnd ? ClientWnd->HWnd : HWnd;
  if (!parent) return;
  for (HWND child = GetWindow(parent, GW_CHILD); child;) {
    // A window may close itself on the command; its successor is taken first.
    HWND next = GetWindow(child, GW_HWNDNEXT);
    SendMessageA(child, WM_COMMAND, command, lParam);
    child = next;
  }
}

void TMainWindow::SendCommandToAllChildren() {
  HWND parent = ClientWnd ? ClientWnd->HWnd : nullptr;
  if (!parent) return;
  for (HWND child = GetWindow(parent, GW_CHILD); child;) {
    HWND next = GetWindow(child, GW_HWNDNEXT);
    // Each child is asked before it gets the command. AnyChildEnables puts the same question but
    // stops at the first yes and sends nothing.
    if (SendMessageA(child, kMsgCommandEnabled, kCommandForEveryChild, 0) != 0)
      SendMessageA(child, WM_COMMAND, kCommandForEveryChild, 0);
    child = next;
  }
}

bool TMainWindow::AnyChildEnables() {
  HWND parent = ClientWnd ? ClientWnd->HWnd : nullptr;
  if (!parent) return false;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (SendMessageA(child, kMsgCommandEnabled, kCommandForEveryChild, 0) != 0) return true;
  return false;
}

// ------------------------------------------------------------- focus, help --

HWND TMainWindow::FocusedDocWindow() {
  // Finds the window that commands, hints and enable queries go to, or null when the focus is
  // outside this frame. It can also move the focus: if that sits in the MDI client but outside the
  // active document, the document gets it. The result may be a control inside a document, not just
  // the document.
  if (!HWnd) return nullptr;
  HWND focus = GetFocus();
  if (!focus || !(focus == HWnd || IsChild(HWnd, focus))) return nullptr;
  HWND client = ClientWnd ? ClientWnd->HWnd : nullptr;
  HWND active = ClientWnd ? ClientWnd->ActiveChildHandle() : nullptr;
  if (active) {
    bool inClient = focus == client || (client && IsChild(client, focus));
    bool inActive = focus == active || IsChild(active, focus);
    if (inClient && !inActive) {
      SetFocus(active);
      focus = active;
    }
    // An active document that answers nonzero receives the commands even while the focus is
    // elsewhere in the frame, or in one of its own controls.
    if (SendMessageA(active, kMsgWantsCommands, 0, 0) != 0) return active;
  }
  return focus;
}

HWND TMainWindow::CommandTarget() {
  HWND focused = FocusedDocWindow();
  if (!focused || (ClientWnd && focused == ClientWnd->HWnd)) return HWnd;
  return focused;
}

int16_t TMainWindow::CommandHelpId(uint16_t command) {
  auto hint = std::find_if(HintList.begin(), HintList.end(), [command](const THint& h) { return h.Command == command; });
  // An unlisted command gives 0, and RunHelpCommand then gets the same number as for the help
  // contents command.
  return hint == HintList.end() ? 0 : hint->HelpId;
}

// Kind 1 takes the command selected in the menu, kind 2 starts at the given window and kind 3 at
// the focused one; other kinds leave 0. For kinds 2 and 3 the parents are asked in turn up to the
// main window until one gives a number.
void TMainWindow::HelpLookup(int kind, HWND window) {
  int16_t helpId = 0;
  if (kind == 1) {
    helpId = CommandHelpId(SelectedCommand);
  } else if (kind == 2 || kind == 3) {
    HWND asked = kind == 3 ? FocusedDocWindow() : window;
    for (; asked && asked != HWnd; asked = GetParent(asked)) {
      int16_t second = 0;
      // With kind 2 a window may answer by its result or through the pointer. A result of 0 with
      // 120 written to second gives help number 120.
      auto answer = int16_t(SendMessageA(asked, kMsgHelpId, kind == 2 ? reinterpret_cast<WPARAM>(&second) : 0, 0));
      if (answer == 0) answer = second;
      if (answer == kNoHelp) return;
      if (answer != 0) {
        helpId = answer;
        break;
      }
    }
  }
  RunHelpCommand(helpId);
}

void TMainWindow::EndHelpMode() {
  // This test lets OnDestroy call the method without knowing whether help mode is on.
  if (!HelpMode) return;
  HelpMode = false;
  SetCursor(SavedCursor ? SavedCursor : LoadCursorA(nullptr, IDC_ARROW));
  if (ClientWnd) ClientWnd->Enable();
}

void TMainWindow::OnLButtonDown(TMessage& msg) {
  if (HelpMode && ClientWnd && ClientWnd->HWnd) {
    // The casts keep the sign of the coordinates: 0xFFFB is -5, not 65531.
    POINT point{short(LOWORD(msg.LParam)), short(HIWORD(msg.LParam))};
    MapWindowPoints(HWnd, ClientWnd->HWnd, &point, 1);
    HWND child = ChildWindowFromPoint(ClientWnd->HWnd, point);
    auto helpId = child && child != ClientWnd->HWnd ? int16_t(SendMessageA(child, kMsgHelpId, 0, 0)) : int16_t(0);
    if (helpId != 0) {
      EndHelpMode();
      RunHelpCommand(helpId);
    } else {
      // Help mode stays on after a miss, so the user can click again.
      MessageBeep(0);
    }
  }
  TMdiFrameWindow::OnLButtonDown(msg);
}

void TMainWindow::OnSetCursor(TMessage& msg) {
  // While a waiter is the tracker, its cursor must hold over the client area and the menus.
  // Borders and other parts fall through to the usual cursors. LOWORD gives HTERROR as 65534, and
  // the cast turns it back into -2.
  if (auto* waiter = dynamic_cast<TWaiter*>(Tracker)) {
    switch (static_cast<int16_t>(LOWORD(msg.LParam))) {  // HTERROR is negative
      case HTCLIENT:
      case HTSYSMENU:
      case HTMENU:
      case HTERROR:
        waiter->RestoreWaitCursor();
        msg.Result = 1;
        return;
      default: break;
    }
  }
  if (HelpMode && HelpCursor) {
    SetCursor(HelpCursor);
    msg.Result = 1;
    return;
  }
  DefaultProc(msg);
}

void TMainWindow::OnMenuSelect(TMessage& msg) {
  // Windows reports a closed menu with all flag bits set and no menu handle. SelectedCommand then
  // becomes 0, so the status bar and menu help no longer refer to an old item.
  bool closed = msg.WParamHi() == 0xFFFF && msg.LParam == 0;
  SelectedCommand = closed ? 0 : msg.WParamLo();
  RepaintStatusBar();
  DefaultProc(msg);
}

void TMainWindow::OnInitMenuPopup(TMessage& msg) {
  // A lambda cannot name itself, so it is handed itself as a parameter to descend into submenus.
  auto applyRules = [this](auto& self, HMENU menu) -> void {
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
      UINT id = GetMenuItemID(menu, i);
      if (id == UINT(-1)) {
        if (HMENU sub = GetSubMenu(menu, i)) self(self, sub);
        continue;
      }
      auto rule = std::find_if(EnableRules.begin(), EnableRules.end(),
                               [id](const TEnableRule& r) { return r.Command == id; });
      // Items without a rule keep the state they have.
      if (rule == EnableRules.end()) continue;
      // The rule's flag decides who is asked: this window, which passes the question to the
      // application, or the focused one. With no target, or with the command in DisabledCommands,
      // the item is grayed without asking.
      HWND target = (rule->Flags & kRuleMainWindow) ? HWnd : FocusedDocWindow();
      bool enabled = target && !DisabledCommands.count(uint16_t(id)) &&
                     SendMessageA(target, kMsgCommandEnabled, id, 0) != 0;
      EnableMenuItem(menu, UINT(i), MF_BYPOSITION | (enabled ? MF_ENABLED : MF_GRAYED));
    }
  };
  if (auto popup = reinterpret_cast<HMENU>(msg.WParam)) applyRules(applyRules, popup);
  DefaultProc(msg);
}

void TMainWindow::OnHintQuery(TMessage& msg) {
  auto* buffer = reinterpret_cast<char*>(msg.LParam);
  msg.Result = 0;
  if (!buffer) return;
  HWND focused = FocusedDocWindow();
  // This window must not ask itself, as the query would come straight back here without end.
  if (focused && focused != HWnd && !(ClientWnd && focused == ClientWnd->HWnd)) {
    LRESULT answer = SendMessageA(focused, kMsgHintText, msg.WParam, msg.LParam);
    if (answer > 0) {
      msg.Result = answer;
      return;
    }
  }
  uint16_t command = msg.WParamLo();
  auto hint = std::find_if(HintList.begin(), HintList.end(), [command](const THint& h) { return h.Command == command; });
  ShortStr text = hint == HintList.end() ? ShortStr() : LoadResString(hint->TextId);
  // The buffer carries no size, so the caller must provide room for the whole text and the closing
  // nul.
  std::memcpy(buffer, text.Text(), size_t(text.Length()));
  buffer[text.Length()] = 0;
  msg.Result = text.Length();
}

// ------------------------------------------------------- timers, messages --

void TMainWindow::OnTimer(TMessage& msg) {
  switch (msg.WParam) {
    case kTimerDayChange: DayChangeTick(); break;
    case kTimerSecond: break;
    case kTimerBackup: BackupPeriodic(); break;
    default: DefaultProc(msg); break;
  }
}

void TMainWindow::DayChangeTick() {
  DayNumber today = Today();
  if (today == LastDay) return;
  uint16_t flags = ShellSettings.ProgramOptions.ShellFlags;
  // The working date follows the calendar only if it stood on the day that just ended. If LastDay
  // is 100 and today 101, a working date of 100 may move to 101, while one of 95 stays.
  if (LastDay == ShellSettings.WorkingDate && !Asking && (flags & kShellFollowCalendarDay)) {
    bool move = true;
    if (!(flags & kShellFollowWithoutAsking)) {
      // Timer messages go on while the question is open; this flag keeps another change of day
      // from opening a second one.
      Asking = true;
      move = AskYesNo(this, LoadResString(kTextMoveWorkingDate).View());
      Asking = false;
    }
    if (move) {
      ShellSettings.WorkingDate = today;
      ShellSettings.DayCheckDate = today;
    }
  }
  LastDay = today;
}

void TMainWindow::OnCopyData(TMessage& msg) {
  auto* data = reinterpret_cast<const COPYDATASTRUCT*>(msg.LParam);
  // Reading the size as signed rejects zero and also sizes of 2 GB and more.
  if (!data || data->dwData != kLinkCommandCopyDataId || int32_t(data->cbData) <= 0 || !data->lpData) {
    DefaultProc(msg);
    return;
  }
  auto* wide = static_cast<const wchar_t*>(data->lpData);
  int chars = int(data->cbData / 2);
  // A terminating nul sent with the text is not part of the command.
  for (int i = 0; i < chars; ++i)
    if (wide[i] == 0) {
      chars = i;
      break;
    }
  char text[kMaxLinkCommand + 1] = {};
  // The length is passed on explicitly because the conversion adds no nul here. Text that needs
  // more than 255 bytes makes it fail with 0, and the runner then gets an empty command.
  int length = chars ? WideCharToMultiByte(CP_ACP, 0, wide, chars, text, kMaxLinkCommand, nullptr, nullptr) : 0;
  msg.Result = LinkCommandRunner ? LinkCommandRunner(ShortStr(std::string_view(text, size_t(length)))) : 0;
}

void TMainWindow::OnEndSession(TMessage& msg) {
  // A zero wParam means the shutdown was called off, so nothing may be stopped then.
  if (msg.WParam)
    EndSessionStop();
  else
    DefaultProc(msg);
}

void TMainWindow::OnQueryEndSession(TMessage& msg) { msg.Result = 1; }

void TMainWindow::ForwardWheel(TMessage& msg) {
  WORD keys = 0;
  if (GetKeyState(VK_CONTROL) & 0x8000) keys |= 8;
  if (GetKeyState(VK_SHIFT) & 0x8000) keys |= 4;
  // The registered wheel message carries only the distance in wParam, while WM_MOUSEWHEEL wants
  // keys in the low word and distance in the high word. A distance of 120 with Ctrl held becomes
  // 0x00780008.
  WPARAM wheel = MAKEWPARAM(keys, LOWORD(msg.WParam));
  HWND window = GetFocus();
  if (!window) {
    msg.Result = SendMessageA(HWnd, WM_MOUSEWHEEL, wheel, msg.LParam);
    return;
  }
  HWND desktop = GetDesktopWindow();
  LRESULT answer = 0;
  // The focused window is tried first, then its parents, until one returns a nonzero answer.
  for (; window && window != desktop; window = GetParent(window)) {
    answer = SendMessageA(window, WM_MOUSEWHEEL, wheel, msg.LParam);
    if (answer != 0) break;
  }
  msg.Result = answer;
}

// ------------------------------------------------------------ layout, end --

bool TMainWindow::Layout(int sizeKind, int width, int height) {
  // The toolbar on top, the status bar at the bottom, the client between.
  if (!ClientWnd || !ClientWnd->HWnd || !StatusBar || sizeKind == SIZE_MINIMIZED) return false;
  int top = Toolbar ? Toolbar->Height() : 0;
  int statusHeight = StatusBarHeight(StatusBar);
  MoveWindow(StatusBar, 0, height - statusHeight, width, statusHeight, TRUE);
  UpdateWindow(StatusBar);
  // In a very low window the bars can need more than there is: height 40, status bar 20 and
  // toolbar 30 leave -10, which max turns into an empty client area.
  RECT wanted{0, top, width, top + std::max(0, height - statusHeight - top)};
  RECT now{};
  GetWindowRect(ClientWnd->HWnd, &now);
  MapWindowPoints(nullptr, HWnd, reinterpret_cast<POINT*>(&now), 2);
  // An unchanged rectangle is not set again, which avoids a needless repaint of the documents.
  if (!EqualRect(&now, &wanted))
    MoveWindow(ClientWnd->HWnd, 0, top, width, wanted.bottom - wanted.top, TRUE);
  if (auto* waiter = dynamic_cast<TWaiter*>(Tracker)) waiter->Relayout();
  return true;
}

void TMainWindow::OnNotify(TMessage& msg) {
  if (Toolbar && Toolbar->OnNotify(reinterpret_cast<NMHDR*>(msg.LParam))) {
    msg.Result = 0;
    return;
  }
  TMdiFrameWindow::OnNotify(msg);
}

void TMainWindow::OnSize(TMessage& msg) {
  // A false result means Layout placed nothing, and the size goes to the base class.
  if (!Layout(int(msg.WParam), LOWORD(msg.LParam), HIWORD(msg.LParam))) TMdiFrameWindow::OnSize(msg);
}

TRootObject* TMainWindow::SetTracker(TRootObject* tracker) {
  TRootObject* previous = Tracker;
  Tracker = tracker;
  if (!tracker && StatusBar) UpdateWindow(StatusBar);
  // The caller gets the earlier tracker back, so nested trackers can restore it when they end.
  return previous;
}

void TMainWindow::RepaintStatusBar() {
  if (!StatusBar) return;
  InvalidateRect(StatusBar, nullptr, FALSE);
  UpdateWindow(StatusBar);
}

void TMainWindow::SetControlsThemed(bool on) {
  const DWORD props = ThemeAppProperties();
  // Just the controls bit is changed; the other theme properties are written back as read.
  ThemeSetAppProperties(on ? (props | kStapAllowControls) : (props & ~kStapAllowControls));
  if (HWnd) RedrawWindow(HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// Uses the same test as OnInitMenuPopup, but buttons have no moment of opening, so their state is
// only as fresh as the last call.
void TMainWindow::ApplyToolbarRules() {
  if (!Toolbar || !HWnd) return;
  for (const TEnableRule& rule : EnableRules) {
    if (!(rule.Flags & kRuleToolbar)) continue;
    HWND target = (rule.Flags & kRuleMainWindow) ? HWnd : FocusedDocWindow();
    bool enabled = target && !DisabledCommands.count(rule.Command) &&
                   SendMessageA(target, kMsgCommandEnabled, rule.Command, 0) != 0;
    Toolbar->EnableButton(rule.Command, enabled);
  }
}

// An entry here outweighs the answer of the window asked. Menus show it when next opened, buttons
// after the next ApplyToolbarRules.
void TMainWindow::DisableCommand(uint16_t command) { DisabledCommands.insert(command); }

bool TMainWindow::WantsDroppedFiles() { return App && App->AcceptsDroppedFiles(); }

bool TMainWindow::FileDropped(const std::string& name) { return App && App->OpenDroppedFile(ShortStr(name)); }

void TMainWindow::AnswerCalcQuestion(TMessage& msg) {
  msg.Result = 0;
  HWND asking = reinterpret_cast<HWND>(msg.WParam);
  if (LVWM_ANSWER && IsWindow(asking))
    PostMessageA(asking, LVWM_ANSWER, reinterpret_cast<WPARAM>(HWnd), MAKELPARAM(0, kCalcAnswerBits));
}

void TMainWindow::OnDestroy(TMessage& msg) {
  delete Link;
  Link = nullptr;
  // Saving reads the placement from the handle, so it must come before the base class finishes the
  // destruction.
  SaveMainWinSettings(*this);
  EndHelpMode();
  HelpCursor = nullptr;  // a shared resource cursor; Windows frees it
  QuitWinHelp();
  if (HWnd) {
    KillTimer(HWnd, kTimerBackup);
    KillTimer(HWnd, kTimerDayChange);
    KillTimer(HWnd, kTimerSecond);
  }
  TMdiFrameWindow::OnDestroy(msg);
}
