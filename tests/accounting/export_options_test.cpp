// The exchange file options dialog, driven as the user does it: the texts'
// code page and a password set through the password change dialog, kept
// only in the stored form the exchange file and the configuration keep.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "accounting/export_options_dialog.h"
#include "accounting/password_dialogs.h"
#include "core/password_transform.h"
#include "core/res_text.h"
#include "ui/dialog.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"

namespace {

TDialog* g_options = nullptr;
std::string g_stateAfterPassword;
bool g_passwordShown = false;

template <class T>
std::vector<T*> Children(TDialog& dialog)
{
    std::vector<T*> found;
    for (HWND child = GetWindow(dialog.HWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (auto* object = dynamic_cast<T*>(WindowObjectFromHandle(child)))
            found.push_back(object);
    return found;
}

std::string ShownTexts(TDialog& dialog)
{
    std::string texts;
    for (HWND child = GetWindow(dialog.HWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char text[128] = {};
        GetWindowTextA(child, text, sizeof text);
        texts += std::string(text) + "|";
    }
    return texts;
}

TDialog* g_password = nullptr;

// The password dialog: a new password typed twice and confirmed.
void CALLBACK PasswordStep(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    auto fields = Children<TInputField>(*g_password);
    ASSERT_EQ(fields.size(), 3u);
    fields[1]->SetText(ShortStr("secret"));
    SetFocus(fields[2]->HWnd);
    fields[2]->SetText(ShortStr("secret"));
    SendMessageA(g_password->HWnd, WM_COMMAND, IDOK, 0);
}

// The options dialog: the second code page, the password button, OK.
void CALLBACK OptionsStep(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    TDialog& options = *g_options;
    auto groups = Children<TButtonGroup>(options);
    ASSERT_EQ(groups.size(), 1u);
    groups[0]->SetData(1);
    SendMessageA(options.BarButtonWithCommand(3545)->HWnd, BM_CLICK, 0, 0);
    g_stateAfterPassword = ShownTexts(options);
    SendMessageA(options.HWnd, WM_COMMAND, IDOK, 0);
}

}  // namespace

TEST(ExportOptions, TextsAndPasswordAreTakenOnOk)
{
    PasswordDialogShownHook = [](TDialog& dialog) {
        g_password = &dialog;
        g_passwordShown = true;
        SetTimer(nullptr, 0, 20, &PasswordStep);
    };
    ExportOptionsShownHook = [](TDialog& dialog) {
        g_options = &dialog;
        SetTimer(nullptr, 0, 20, &OptionsStep);
    };
    TExportOptions options;
    ASSERT_TRUE(ExportOptionsDialog(nullptr, options, ShortStr("C:\\DATA\\NONAME0.SHP")));
    PasswordDialogShownHook = nullptr;
    ExportOptionsShownHook = nullptr;
    EXPECT_TRUE(g_passwordShown);
    EXPECT_NE(g_stateAfterPassword.find(LoadResString(14317).Str()), std::string::npos) << g_stateAfterPassword;
    EXPECT_EQ(options.TextKind, 1);
    EXPECT_TRUE(options.HasPassword);
    ShortStr stored("secret");
    PasswordTransform(stored, kExchangePasswordMax);
    EXPECT_EQ(options.Password, stored) << "the configured password's form";
    EXPECT_NE(options.Password.Str(), "secret") << "never kept as typed";
}
