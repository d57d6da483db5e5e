// The guide window and the callbacks its control calls.
#include "app/guide_window.h"

#include <new>

#include "app/accounting_app.h"
#include "app/env_plugin.h"
#include "app/guide.h"
#include "app/guide_plugin.h"
#include "app/help_system.h"
#include "app/link_command.h"
#include "core/res_text.h"
#include "core/root_object.h"
#include "core/text_ops.h"
#include "ui/dialog_utils.h"
#include "ui/mdi_windows.h"

namespace {

constexpr uint16_t kTextGuideTitle = 15280;
constexpr uint16_t kCmNewWindow = 201;
constexpr int kMinWidth = 400, kMinHeight = 200;

// The control hands back the pointer AfterCreate gave it, which may have outlived its window. The
// casts only adjust the address, so IsValidPointer judges it before dynamic_cast reads the object;
// a live object of another class also gives null.
TGuideWindow* LiveGuide(void* userData) {
  auto* object = static_cast<TRootObject*>(static_cast<TWindowBase*>(static_cast<TGuideWindow*>(userData)));
  if (!userData || !IsValidPointer(object)) return nullptr;
  return dynamic_cast<TGuideWindow*>(object);
}

// A link of a page: a link command runs in the program's floating-point
// mode and the control stays (0); any other address it follows (1).
int32_t WINAPI OnGuideLink(int32_t, const char* address) {
  ShortStr text;
  // A null or unreadable address leaves text empty, and a long one is cut at MaxLength.
  if (address && !IsBadStringPtrA(address, ShortStr::MaxLength)) text = ShortStr(std::string_view(address, strnlen(address, ShortStr::MaxLength)));
  const uint32_t saved = SetFpuMode(0, 0);
  const bool switched = (saved & kFpuModeMask) != kProgramFpuMode;
  // The mode is written only when its masked bits differ, and put back under the same test. The
  // restore stands after the catch, so it also runs when the command throws.
  if (switched) SetFpuMode(kProgramFpuMode, kFpuModeMask);
  bool command = false;
  try {
    command = RunPrefixedLinkCommand(text);
  } catch (...) {
    command = true;  // the failure stays here, not in the control
  }
  if (switched) SetFpuMode(saved, kFpuModeMask);
  return command ? 0 : 1;
}

// The asking window's control becomes the opener of the new window, which hands it to
// PluginGuideCreate in AfterCreate. The answer is the new control's handle, or 0 for no window.
int32_t WINAPI OnGuideNewWindow(void* userData) {
  TGuideWindow* asking = LiveGuide(userData);
  TAccountingApp* app = AccountingApp();
  TMdiClientWindow* client = app ? app->MdiClient() : nullptr;
  if (!asking || !client) return 0;
  // Short of memory the plug-in gets no window, not an exception.
  auto* fresh = new (std::nothrow) TGuideWindow(client, asking->Control());
  if (!fresh) return 0;
  TWindowBase* opened = OpenWindowEx(fresh, true);
  // OpenWindowEx may answer with something other than fresh, so fresh is read only when it is the
  // window that came back.
  return opened == fresh ? fresh->Control() : 0;
}

int32_t WINAPI OnGuideTitle(void* userData, const char* title) {
  TGuideWindow* guide = LiveGuide(userData);
  if (!guide) return 0;
  return guide->SetPageTitle(title) ? 1 : 0;
}

}  // namespace

TGuideWindow::TGuideWindow(TWindowBase* parent, int32_t opener)
    : TDocWindow(parent, LoadResString(kTextGuideTitle).Str().c_str()), opener_(opener) {
  Kind = kGuideWindowKind;
  HelpIdValue = -3;
  Style = WS_CLIPCHILDREN | WS_CAPTION | WS_THICKFRAME;
}

void TGuideWindow::FillClassInfo(WNDCLASSEXA& info) {
  // The base goes first because the lines below replace its values: the style is assigned, not
  // added to, and the base's icon stays when the resource cannot be loaded.
  TDocWindow::FillClassInfo(info);
  if (HICON icon = LoadIconA(GetModuleHandleA(nullptr), "WBNAVIGICON")) info.hIcon = icon;
  info.style = CS_DBLCLKS;
}

// HWnd must exist by now, since the control is created on it at the size of its client area.
// Passing this is what lets the callbacks find their window again through LiveGuide.
void TGuideWindow::AfterCreate() {
  RECT client{};
  GetClientRect(HWnd, &client);
  const std::string docs = GetDocsFolder().Str(), start = GuideIndexPath().Str();
  control_ = PluginGuideCreate(HWnd, &client, 0, docs.c_str(), start.c_str(), "lv8guide", this, &OnGuideLink,
                               &OnGuideNewWindow, &OnGuideTitle, opener_);
  TDocWindow::AfterCreate();
}

bool TGuideWindow::SetPageTitle(const char* title) {
  std::string text = LoadResString(kTextGuideTitle).Str();
  if (title && !IsBadStringPtrA(title, ShortStr::MaxLength) && *title)
    text += " - " + std::string(title, strnlen(title, ShortStr::MaxLength));
  if (text.size() > size_t(ShortStr::MaxLength)) text.resize(ShortStr::MaxLength);
  // The title is kept even while there is no window; only the answer is false then.
  Title = text;
  return HWnd && SetWindowTextA(HWnd, text.c_str());
}

bool TGuideWindow::Dispatch(TMessage& msg) {
  switch (msg.Message) {
    case WM_SIZE:
      if (HWND control = PluginGuideHwnd(control_)) MoveWindow(control, 0, 0, LOWORD(msg.LParam), HIWORD(msg.LParam), TRUE);
      return TDocWindow::Dispatch(msg);
    case WM_SETFOCUS:
      if (HWND control = PluginGuideHwnd(control_)) SetFocus(control);
      msg.Result = 0;
      return true;
    case WM_GETMINMAXINFO:
      // DefaultProc goes first so that it cannot overwrite the minimum size set after it.
      DefaultProc(msg);
      reinterpret_cast<MINMAXINFO*>(msg.LParam)->ptMinTrackSize = POINT{kMinWidth, kMinHeight};
      msg.Result = 0;
      return true;
    case WM_MDIACTIVATE:
      TDocWindow::Dispatch(msg);
      // The message goes both to the window losing activation and to the one gaining it; LParam
      // names the latter, and only that one may take the focus.
      if (reinterpret_cast<HWND>(msg.LParam) == HWnd)
        if (HWND control = PluginGuideHwnd(control_)) SetFocus(control);
      return true;
    default: return TDocWindow::Dispatch(msg);
  }
}

void TGuideWindow::OnCommand(TMessage& msg) {
  if (LOWORD(msg.WParam) == kCmNewWindow && control_) PluginGuideGoToURL(control_, ShortStr("cmd:new_window"), 0);
  TDocWindow::OnCommand(msg);
}

void TGuideWindow::OnDestroy(TMessage& msg) {
  // The zeroed handle keeps OnCommand and a second OnDestroy from using a control that is gone.
  if (control_) PluginGuideDestroy(control_);
  control_ = 0;
  TDocWindow::OnDestroy(msg);
}

bool TGuideWindow::CommandEnabled(uint16_t command) {
  return command == kCmNewWindow || TDocWindow::CommandEnabled(command);
}

bool OpenGuide(const ShortStr& page) {
  const bool command = HasStarPrefix(page);
  if (!command && RunPrefixedLinkCommand(page)) return true;
  TAccountingApp* app = AccountingApp();
  TMdiClientWindow* client = app ? app->MdiClient() : nullptr;
  if (!client) return false;
  // Asked before OpenWindow, because afterwards a guide is open either way.
  const bool existed = FindMdiChildByKind(kGuideWindowKind, false) != nullptr;
  auto* made = new (std::nothrow) TGuideWindow(client, 0);
  if (!made) return false;
  auto* guide = dynamic_cast<TGuideWindow*>(OpenWindow(made));
  if (!guide) return false;
  // With no page named, a guide that was already open keeps the page it shows, and the answer is
  // false.
  if (existed && page.Empty()) return false;
  if (!guide->Control()) return false;
  if (command) return PluginGuideExec(guide->Control(), TrimShort(ShortStr(page.View().substr(1))));
  ShortStr address;
  if (page.Empty())
    address = GuidePageUrl("index");
  else if (page.View().find(':') != std::string_view::npos)
    address = page;
  else
    address = GuidePageUrl(page);
  return PluginGuideGoToURL(guide->Control(), address, existed ? 0 : 1);
}
