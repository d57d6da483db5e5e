/*
 * Shows a web page modally in a browser supplied by the plug-in. The static Create builds and runs
 * the dialog, whose main control is a host window; that window makes the browser during its own
 * creation and sends it to the address. Resizing the host resizes the browser's view, and
 * destroying the host releases the browser before the window's own cleanup.
 */
#include "app/web_page_dialog.h"

#include <new>
#include <utility>

#include "app/guide_plugin.h"
#include "ui/dialog_utils.h"

namespace {
constexpr int16_t kAboutHelp = 1405;
}

TWebBrowserControl::TWebBrowserControl(TWindowBase* parent, int lines, int columns, std::string address)
    : TWindow(parent, nullptr), address_(std::move(address)) {
  Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER;
  RECT rect{0, 0, 100, 100};
  if (parent) parent->GridRect(1, 1, columns, lines, false, rect);
  X = rect.left;
  Y = rect.top;
  W = rect.right - rect.left;
  H = rect.bottom - rect.top;
}

void TWebBrowserControl::OnCreate(TMessage& msg) {
  TWindow::OnCreate(msg);
  if (msg.Result == -1) return;
  RECT client{};
  GetClientRect(HWnd, &client);
  browser_ = PluginWBCreate(HWnd, &client, 0);
  // A browser without a window counts as a failure. It is released and zeroed here, so one failure
  // path serves both cases and OnDestroy cannot release it again.
  if (browser_ && !PluginWBHwnd(browser_)) {
    PluginWBDestroy(browser_);
    browser_ = 0;
  }
  if (!browser_) {
    Status = wsCreateFailed;
    msg.Result = -1;
    return;
  }
  // A refused address is only recorded; it does not fail the creation of the window.
  loaded_ = PluginWBGoToURL(browser_, ShortStr(address_));
}

void TWebBrowserControl::OnSize(TMessage& msg) {
  TWindow::OnSize(msg);
  if (HWND view = browser_ ? PluginWBHwnd(browser_) : nullptr) {
    RECT client{};
    GetClientRect(HWnd, &client);
    MoveWindow(view, 0, 0, client.right, client.bottom, TRUE);
  }
}

void TWebBrowserControl::OnDestroy(TMessage& msg) {
  if (browser_) PluginWBDestroy(browser_);
  browser_ = 0;
  TWindow::OnDestroy(msg);
}

TWebPageDialog::TWebPageDialog(TWindowBase* parent, const char* templateName, int width, int height,
                               const char* title, uint8_t barKind, int lines, int columns, std::string address)
    : TDialog(parent, templateName, width, height, title, barKind),
      lines_(lines),
      columns_(columns),
      address_(std::move(address)) {}

bool TWebPageDialog::BuildControls() {
  HelpContext = kAboutHelp;
  Control = new (std::nothrow) TWebBrowserControl(this, lines_, columns_, address_);
  return Control && AddControl(Control, nullptr) && AddStandardButtons(sbOk);
}

void TWebPageDialog::SetupControls() {
  TDialog::SetupControls();
  if (WebPageDialogShownHook) WebPageDialogShownHook(*this);
}

void (*WebPageDialogShownHook)(TDialog& dialog) = nullptr;

int TWebPageDialog::Create(TWindowBase* parent, int lines, int columns, const std::string& address,
                           const std::string& title) {
  auto* dialog =
      TDialog::CreateBuilt<TWebPageDialog>(parent, columns, lines, title.c_str(), bkBottom, lines, columns, address);
  if (!dialog) return IDCANCEL;
  // Read before the dialog runs, because the object may no longer exist afterwards and must then
  // be neither read nor disposed of.
  const bool valid = dialog->Status == wsReady;
  const int result = ExecDialogWithData(dialog, nullptr);
  // A dialog that failed the application's check is gone already.
  if (valid) DisposeObject(dialog);
  return result;
}
