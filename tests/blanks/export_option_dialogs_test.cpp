// The export option dialogs run for real and answered from inside their
// modal loops: the conversion kind of each item (asked or not), and the
// page range of a three-page blank with the resolution chosen.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "dialog_answer.h"
#include "blanks/dialogs/export_option_dialogs.h"
#include "core/res_text.h"
#include "blank_test_support.h"
#include "tests/ui/window_picture.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/list_fields.h"

namespace {

bool HasChildText(HWND dialog, const std::string& text)
{
    struct Search {
        std::string Text;
        bool Found = false;
    } search{text};
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM data) WINAPI -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            char shown[256] = {};
            GetWindowTextA(child, shown, sizeof shown);
            s->Found = s->Found || s->Text == shown;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

}  // namespace

TEST(ExportOptionDialogs, TheConversionKindFollowsTheItemAskedOrNot)
{
    struct Case {
        int item;
        int kind;
    } cases[] = {{0, kGraphicsPseudo}, {1, kGraphicsReplace}, {2, kGraphicsNone}, {7, kGraphicsNone}};
    for (const Case& c : cases)
        EXPECT_EQ(AskGraphicsConversion(nullptr, c.item, false), c.kind) << c.item;
    {
        DialogAnswer answer(IDOK, [](TDialog& d) { static_cast<TGraphicsConversionDialog&>(d).Items->SetData(2); });
        EXPECT_EQ(AskGraphicsConversion(nullptr, 0, true), kGraphicsNone);
        EXPECT_EQ(answer.Title, LoadResString(10142).Str());
    }
    // Cancel keeps the item the caller gave.
    DialogAnswer answer(IDCANCEL, [](TDialog& d) { static_cast<TGraphicsConversionDialog&>(d).Items->SetData(2); });
    EXPECT_EQ(AskGraphicsConversion(nullptr, 1, true), kGraphicsReplace);
    EXPECT_TRUE(answer.Seen);
}

// Three pages: the caption names the range, 4 is refused, 3 at "300" is
// taken; the resolution indexes give their dots per inch.
TEST(ExportOptionDialogs, APictureExportAsksForAPageOfTheBlankAndItsResolution)
{
    BoxAnswer boxes;
    TBlankExportParams params;
    params.PageCount = 3;
    bool caption = false;
    {
        DialogAnswer answer(IDOK, [&](TDialog& d) {
            auto& dialog = static_cast<TBlankExportParamsDialog&>(d);
            caption = HasChildText(d.HWnd, Cp1251("Номер страницы от 1 до 3"));
            SetWindowTextA(dialog.Page->HWnd, "4");
        });
        EXPECT_FALSE(AskBlankExportParams(nullptr, params));
    }
    EXPECT_TRUE(caption);
    EXPECT_FALSE(BoxAnswer::Texts().empty());  // the range was told
    EXPECT_EQ(params.Page, 1);
    {
        DialogAnswer answer(IDOK, [](TDialog& d) {
            auto& dialog = static_cast<TBlankExportParamsDialog&>(d);
            SetWindowTextA(dialog.Page->HWnd, "3");
            SendMessageA(dialog.Resolution->HWnd, CB_SETCURSEL, 3, 0);
            dialog.Depth->SetData(1);
            SaveDialogPictureIfAsked(d.HWnd, "blank_export_params.bmp");
        });
        ASSERT_TRUE(AskBlankExportParams(nullptr, params));
    }
    EXPECT_EQ(params.Page, 3);
    EXPECT_EQ(params.Depth, 1);
    EXPECT_EQ(params.PageCount, 3);
    EXPECT_EQ(ExportResolutionDpi(params.Resolution), 300);
    const int dpi[][2] = {{0, 36}, {1, 72}, {2, 150}, {4, 600}, {5, 36}, {-1, 36}};
    for (const auto& [index, expected] : dpi)
        EXPECT_EQ(ExportResolutionDpi(index), expected) << index;
}
