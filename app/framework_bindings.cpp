// Fills the framework's service slots from the shell: icon buttons draw
// through the plug-in's image functions, the waiter sits above the main
// window's status bar, and the script run time opens its waiters (the script
// waiter and the compile waiter) through the framework's waiter.
#include "app/framework_bindings.h"

#include "app/accounting_app.h"
#include "app/env_plugin.h"
#include "app/main_menu.h"
#include "app/main_window.h"
#include "script/runtime/script_host.h"
#include "ui/icon_button.h"
#include "ui/waiter.h"

namespace {

int MainStatusBarHeight() {
    TAccountingApp* app = AccountingApp();
    TMainWindow* main = app != nullptr ? app->MainFrame() : nullptr;
    if (main == nullptr || main->StatusBar == nullptr) return kStatusBarHeight;
    return StatusBarHeight(main->StatusBar);
}

// The script side keeps the waiter's level in the low bits of its flags.
TRootObject* OpenFrameworkWaiter(int, int count, std::uint32_t flags, const ShortStr& text) {
    return TWaiter::Create(count, text, static_cast<std::uint16_t>(flags));
}

void SetFrameworkWaiterText(TRootObject* waiter, const ShortStr& text) {
    if (auto* framework = dynamic_cast<TWaiter*>(waiter)) framework->SetText(text);
}

}  // namespace

void BindFrameworkServices() {
    ButtonImageFunctions = {PluginImgLoadFile, PluginImgGetSize, PluginImgDraw};
    WaiterMainWindow.StatusBarHeight = MainStatusBarHeight;
    ScriptHost.OpenWaiter = OpenFrameworkWaiter;
    ScriptHost.SetWaiterText = SetFrameworkWaiterText;
}
