// TAccountingApp: construction and destruction, the main window, the
// message filter and key lists, window creation for MDI children, the stop
// question, the INI paths, the documents and the caption.
#include "app/data_file_argument.h"
#include "app/accounting_app.h"

#include <cstdlib>
#include <exception>
#include <new>

#include "app/app_texts.h"
#include "app/command_switches.h"
#include "app/config_file.h"
#include "app/legal_reference.h"
#include "app/main_window.h"
#include "app/splash_window.h"
#include "app/temp_folders.h"
#include "app/reporting_periods.h"
#include "app/shell_options.h"
#include "app/shell_services.h"
#include "app/startup_sequence.h"
#include "app/startup_trace.h"
#include "accounting/user_table.h"
#include "core/app_ini.h"
#include "core/file_utils.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/std_fonts.h"
#include "db/database_services.h"
#include "ui/mdi_windows.h"

namespace {

std::string AppTitle() { return LoadResString(kTextAppTitle).Str(); }

// Status-line texts of the locale module.
constexpr uint16_t kTextPeriodLabel = 14600;
constexpr uint16_t kTextReadOnlyData = 16046;

// The commands that wait until the start-up has made them meaningful.
constexpr uint16_t kStartDisabledCommands[] = {1016, 1023, 1019, 1027, 1024, 1026, 13504,
                                               24325, 171, 173, 174, 1042, 1043, 1041};

// The high bit of GetKeyState says that the key is down; the low bit is only the toggle state, so
// it is masked out.
bool KeyIsDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// Whether an entry of a key list matches a key message.
bool KeyEntryMatches(const TAccelKey& entry, const MSG& msg) {
  bool ctrl = KeyIsDown(VK_CONTROL);
  bool shift = KeyIsDown(VK_SHIFT);
  if (!KeyCodeMatches(entry.Key, ctrl, uint16_t(msg.wParam))) return false;
  // Bit 29 of a key message's lParam is set while Alt is held.
  bool altBit = (msg.lParam & (1 << 29)) != 0;
  bool entryAlt = entry.Alt, entryCtrl = entry.Ctrl, entryShift = entry.Shift;
  if (msg.message == WM_SYSKEYDOWN && altBit) return entryAlt && entryShift == shift && entryCtrl == ctrl;
  // The modifiers must agree exactly, in both directions: an entry for Ctrl+F5 does not answer
  // Ctrl+Shift+F5, and an entry without Alt does not answer a key pressed with it.
  return entryAlt == altBit && entryShift == shift && entryCtrl == ctrl;
}

}  // namespace

TAccountingApp* AccountingApp() {
  return IsValidPointer(Application) ? dynamic_cast<TAccountingApp*>(Application) : nullptr;
}

uint32_t TAccountingApp::DefaultTickCount() { return GetTickCount(); }

TAccountingApp::TAccountingApp() : TApplicationBase(AppTitle().c_str()), Title(Name) {
  NextTenSecondStep = TickCount();
}

TAccountingApp::~TAccountingApp() {
  // Stopping comes first, while the standard fonts and the private temporary folder still exist.
  // Called from the destructor, the virtual Shutdown runs this class's version, not one of a
  // derived class.
  Shutdown(ForcedExit, SessionEnding);
  DeleteStdFonts();
  RemovePrivateTempFolder();
}

namespace {

// A running copy's main window is brought to the front; true when there
// was one.
bool BringRunningCopyForward() {
  HWND other = FindWindowA(kMainWindowClass, nullptr);
  if (!other) return false;
  // GetLastActivePopup returns the window itself when it has no popup, hence the comparison below.
  // An open dialog of the other copy is raised last, so it ends up above its main window.
  HWND popup = GetLastActivePopup(other);
  if (IsIconic(other)) ShowWindow(other, SW_RESTORE);
  BringWindowToTop(other);
  SetForegroundWindow(other);
  if (popup && popup != other) BringWindowToTop(popup);
  return true;
}

// When the run time ends the process while the application object lives,
// the application still stops and removes its private folder.
void StopApplicationAtExit() {
  // Does nothing when the application was already disposed of. ForcedExit must be set before the
  // disposal, since the destructor hands it to Shutdown.
  if (TAccountingApp* app = AccountingApp()) {
    app->ForcedExit = true;
    DisposeObject(app);
  }
}

}  // namespace

TAccountingApp* TAccountingApp::Create(StartOutcome& outcome) {
  // Set at once, so that each early return of nil below reports a failure unless it chose another
  // outcome first.
  outcome = StartOutcome::Failed;
  // The switch does two things: it skips the search for a running copy and it asks for a private
  // temporary folder. The INI setting read further down can only add the private folder, because
  // the search is over by then.
  bool isPrivate = HasSwitch(kSwitchNoDuplicateCheck);
  if (!isPrivate && BringRunningCopyForward()) {
    outcome = StartOutcome::HandedOver;
    return nullptr;
  }
  auto* app = new (std::nothrow) TAccountingApp();
  if (!app) return nullptr;
  ShortStr privateIni;
  app->PrivateIniPath(privateIni);
  // The switch wins over the INI entry; when both are empty, SetTempFolder is not called.
  ShortStr tempFolder = CommandSwitches.TempGiven ? CommandSwitches.TempValue : ShortStr();
  if (tempFolder.Empty()) tempFolder = IniReadString(privateIni, "Temp", "Dir", "");
  if (!isPrivate) isPrivate = IniReadBool(privateIni, "Temp", "Private", false);
  if (!tempFolder.Empty()) SetTempFolder(tempFolder);
  // The private folder is made only after the temporary path has passed its check, and so after
  // SetTempFolder had its say.
  if (!CheckTempPath() || (isPrivate && !CreatePrivateTempFolder())) {
    DisposeObject(app);
    return nullptr;
  }
  if (!HasSwitch(kSwitchNoSplash)) ShowSplash();
  static bool exitHookChained = false;
  // atexit returns 0 on success. The static flag keeps a second Create from registering the
  // handler twice, while a failed registration is tried again next time.
  if (!exitHookChained) exitHookChained = std::atexit(&StopApplicationAtExit) == 0;
  app->Running = true;
  app->Init();
  // This is reported even when the start-up failed within Init; StartFailed carries that result,
  // and the caller still gets the object so that its loop can end.
  outcome = StartOutcome::Started;
  return app;
}

void CloseSplashNow() {
  CloseSplash(true);
  TAccountingApp* app = AccountingApp();
  if (app && !app->SplashHandled) {
    // Set before the hook runs, so AfterSplashHook runs once per application object even if the
    // hook itself leads back here.
    app->SplashHandled = true;
    app->AfterSplashHook();
  }
}

void TAccountingApp::InitMainWindow() { MainWindow = new (std::nothrow) TMainWindow(this, Title.c_str()); }

void TAccountingApp::InstanceInit() {
  RegisterWindowMessageA("commdlg_FindReplace");
  ReadDeploySettings();
  // The standard fonts, before any window measures with them.
  InitStdFontRecs();
  UnsettleLegalReference();
  TraceStartupStep("main window");
  TApplicationBase::InstanceInit();
  // A failure of the base step ends here, before Startup is tried; StartFailed is not touched on
  // this path.
  if (Status != 0) return;
  bool started = false;
  // Covers the whole of Startup, including the message loops of boxes it opens. Meanwhile CanClose
  // refuses and only notes the wish in CloseAfterStart. Both handlers turn an exception into a
  // failed start, so the flag is cleared on those paths too; left set, it would block every later
  // close.
  Starting = true;
  try {
    started = Startup();
  } catch (const std::exception&) {
    started = false;
  } catch (...) {
    started = false;
  }
  Starting = false;
  if (started) {
    if (TMainWindow* main = MainFrame()) {
      if (ShellSettings.ProgramOptions.ShellFlags & kShellNoControlStyles) main->SetControlsThemed(false);
      main->RepaintStatusBar();
    }
    if (CloseAfterStart)
      if (HWND main = MainWindowHandle()) PostMessageA(main, WM_CLOSE, 0, 0);
    return;
  }
  StartFailed = true;
  CloseSplashNow();
  // Destroying the main window's handle while it is still the main window
  // posts the quit message that ends the loop.
  if (MainWindow) MainWindow->DestroyHandle();
  DisposeObject(MainWindow);
}

bool TAccountingApp::FilterMessage(MSG& msg) {
  MessageSeen = true;
  if (TApplicationBase::FilterMessage(msg)) return true;
  HWND main = MainWindowHandle();
  HWND active = GetActiveWindow();
  // For a popup, GetParent gives its owner. Only popups that belong to the main window or to one
  // of its descendants get dialog key handling (Tab, arrows, Enter, Esc) here; other windows'
  // messages go on untouched.
  if (main && active && active != main && (GetWindowLongA(active, GWL_STYLE) & WS_POPUP)) {
    HWND parent = GetParent(active);
    if (parent && (parent == main || IsChild(main, parent))) return IsDialogMessageA(active, &msg);
  }
  return false;
}

bool TAccountingApp::TranslateMdiAccelerators(MSG& msg) {
  if (TApplicationBase::TranslateMdiAccelerators(msg)) return true;
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
  HWND main = MainWindowHandle();
  bool posted = false;
  for (const auto* list : {&AcceleratorList, &ExtraKeyList}) {
    for (const TAccelKey& entry : *list) {
      if (!KeyEntryMatches(entry, msg)) continue;
      // The command is posted, so it runs after the key message is finished. Within a list the
      // first matching entry wins, and the key counts as used even when there is no main window to
      // post to.
      if (main) PostMessageA(main, WM_COMMAND, MAKEWPARAM(entry.Command, 0), 0);
      posted = true;
      break;
    }
  }
  return posted;
}

TWindowBase* TAccountingApp::CreateWindowObject(TWindowBase* window, bool& cancelled) {
  TMdiClientWindow* client = MdiClient();
  auto* asWindow = dynamic_cast<TWindow*>(window);
  bool mdiChild = asWindow && asWindow->HasFlag(wfMdiChild);
  if (mdiChild && client) {
    bool maximized = false;
    client->ActiveChildHandle(&maximized);
    // Must be set before the base creates the window: a new child opened over a maximized one then
    // starts maximized as well.
    if (maximized) asWindow->Style |= WS_MAXIMIZE;
  }
  TWindowBase* made = TApplicationBase::CreateWindowObject(window, cancelled);
  if (mdiChild && client) {
    if (!made) {
      // No window came about, so the focus goes back to the child that was active before.
      if (HWND active = client->ActiveChildHandle()) SetFocus(active);
    } else if (made->HWnd && !IsWindowVisible(made->HWnd)) {
      BringWindowToTop(made->HWnd);
      ShowWindow(made->HWnd, (asWindow->Style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
      SendMessageA(client->HWnd, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(made->HWnd), 0);
    }
    SendMessageA(client->HWnd, WM_MDIREFRESHMENU, 0, 0);
    // WM_MDIREFRESHMENU only updates the window menu; the menu bar has to be redrawn separately to
    // show it.
    if (HWND main = MainWindowHandle()) DrawMenuBar(main);
  }
  return made;
}

void TAccountingApp::ReportError(int32_t) {}

bool TAccountingApp::CanClose() {
  if (Starting) {
    CloseAfterStart = true;
    return false;
  }
  // Running is off while the windows are asked and the stop sequence runs, and comes back on when
  // either refuses. ShutdownSequence is reached only after the base has agreed to close.
  Running = false;
  if (TApplicationBase::CanClose() && ShutdownSequence(*this, false)) return true;
  Running = true;
  return false;
}

void TAccountingApp::IniFileName(ShortStr& name) { ProgramIniPath(name); }

void TAccountingApp::PrivateIniFileName(ShortStr& name) { PrivateIniPath(name); }

// The path is worked out on the first call and then kept, so a later change of the current folder
// does not move the file. The program folder's file is chosen only when the Windows folder has one
// too; in the other cases the current folder's path is taken.
void TAccountingApp::ProgramIniPath(ShortStr& path) {
  if (ProgramIniCache.Empty()) {
    char windows[MAX_PATH + 1] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    ShortStr inWindows;
    AddBackslash(ShortStr(windows), inWindows);
    inWindows += "LVW.INI";
    ShortStr inProgramFolder = ProgramFolder() + "\\LVW.INI";
    if (FileExistsShort(inWindows) && FileExistsShort(inProgramFolder)) {
      ExpandPath(inProgramFolder, ProgramIniCache);
    } else {
      ExpandPath(ShortStr("LVW.INI"), ProgramIniCache);
      // The current folder gets its own copy of the file found in the
      // Windows folder; when that fails the bare name is used.
      if (FileExistsShort(inWindows) && !CopyFileA(inWindows.Str().c_str(), ProgramIniCache.Str().c_str(), FALSE))
        ProgramIniCache = ShortStr("LVW.INI");
    }
  }
  path = ProgramIniCache;
}

// Also fixed by the first call. An "INI:" switch gives the name, with INI as the default
// extension, so WORK becomes WORK.INI; without the switch the configuration file's name gets its
// extension replaced, so BASE.CFG leads to BASE.INI.
void TAccountingApp::PrivateIniPath(ShortStr& path) {
  if (PrivateIniCache.Empty()) {
    ShortStr value;
    ShortStr withExtension;
    if (GetSwitchValueUpper("INI:", value) && !value.Empty()) {
      DefaultFileExt(value, ShortStr("INI"), withExtension);
    } else {
      // Named after the configuration file the program writes. The private
      // file is first needed while the application object is made, before
      // the start-up reads the configuration: the "CFG:" switch is taken
      // here already (taking it again later changes nothing).
      SetConfigFileName(CommandSwitches.ConfigGiven ? CommandSwitches.ConfigValue : ShortStr());
      ShortStr config;
      ConfigFilePath(config);
      ForceFileExt(config, ShortStr("INI"), withExtension);
    }
    ExpandPath(withExtension, PrivateIniCache);
  }
  path = PrivateIniCache;
}

TMainWindow* TAccountingApp::MainFrame() {
  return IsValidPointer(MainWindow) ? dynamic_cast<TMainWindow*>(MainWindow) : nullptr;
}

TMdiClientWindow* TAccountingApp::MdiClient() {
  TMainWindow* main = MainFrame();
  // The client is returned only when its window exists, so callers may send messages to its HWnd
  // without testing it again.
  return main && IsValidPointer(main->ClientWnd) && main->ClientWnd->HWnd ? main->ClientWnd : nullptr;
}

bool TAccountingApp::CloseAllDocuments() {
  TMdiClientWindow* client = MdiClient();
  if (!client) return false;
  client->CloseChildren();
  // Success is judged by what is left, since a child may refuse to close. Without an MDI client
  // the answer is false.
  return client->CountMdiChildren() == 0;
}

bool TAccountingApp::MinimizeAllDocuments() {
  if (TMdiClientWindow* client = MdiClient()) client->MinimizeAllChildren();
  return true;
}

std::vector<std::string> TAccountingApp::StatusInfoLines() {
  std::vector<std::string> lines;
  // Each line goes in front, so the result is the reverse of the calls: user name, data base name,
  // the read-only note if there is one, then the period.
  auto add = [&](const std::string& line) { lines.insert(lines.begin(), line); };
  // The working period is the journal's reporting period, whatever kind
  // of period the settings choose for statements.
  ShortStr period;
  PeriodCaption(ShellSettings.JournalOptions.PeriodFirst, ShellSettings.JournalOptions.PeriodAfter, period);
  add((LoadResString(kTextPeriodLabel) + ": " + period.View()).Str());
  if (DatabaseReadOnly()) add(LoadResString(kTextReadOnlyData).Str());
  ShortStr baseName;
  ReadDcfBaseName(ShellSettings.DatabaseOptionsFile, baseName);
  add(baseName.Str());
  add(CurrentUserName().Str());
  return lines;
}

bool TAccountingApp::Startup() { return StartupSequence(*this); }

void TAccountingApp::Shutdown(bool forced, bool sessionEnding) { FinalCleanup(*this, forced, sessionEnding); }

void TAccountingApp::IdleHook() {}

void TAccountingApp::AfterSplashHook() {}

bool TAccountingApp::AcceptsDroppedFiles() { return true; }

bool TAccountingApp::OpenDroppedFile(const ShortStr& name) { return OpenDataFileArgument(name); }

void TAccountingApp::DisableStartCommands(TMainWindow* window) {
  if (!window) return;
  for (uint16_t command : kStartDisabledCommands) window->DisableCommand(command);
  window->ApplyToolbarRules();
}

void TAccountingApp::SetSubtitle(const std::string& text) {
  Subtitle = text;
  UpdateMainCaption();
}

// With title T, subtitle S and data configuration B the result is "B - T S"; without the flag it
// is "T S", and without a subtitle just "T".
std::string TAccountingApp::MainCaption() {
  std::string caption = Title;
  if (!Subtitle.empty()) caption += " " + Subtitle;
  if (ShellSettings.ProgramOptions.ShellFlags & kShellBaseNameInCaption) {
    ShortStr baseName;
    ReadDcfBaseName(ShellSettings.DatabaseOptionsFile, baseName);
    caption = baseName.Str() + " - " + caption;
  }
  return caption;
}

void TAccountingApp::UpdateMainCaption() {
  if (TMainWindow* main = MainFrame()) main->SetTitle(MainCaption().c_str());
}
