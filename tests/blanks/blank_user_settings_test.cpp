// A user's own settings of a blank: the settings file beside the program,
// its two sections read back and cleared, hostile contents brought into
// range, and the settings dialog with its allowed flag, its font choice on
// OK and "Удал. все".
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "blank_test_support.h"
#include "blanks/archive/byte_stream.h"
#include "blanks/model/blank_header.h"
#include "blanks/model/blank_model.h"
#include "blanks/settings/blank_settings_dialog.h"
#include "blanks/settings/blank_user_settings.h"
#include "core/app_ini.h"
#include "dialog_answer.h"
#include "tests/ui/window_picture.h"
#include "ui/grid_controls.h"

namespace {

// Runs the stored settings of a single blank against a real file under the working directory, then
// runs the settings dialog over the same file. The BlankSettings fixture derives the file's path
// from the blank's path and deletes the file before and after a test, so tests share the path but
// no contents. The dialog fixture adds a replaced font chooser. Its tests hand DialogAnswer a
// callback that works the controls while the dialog is open, copy what they see into locals, and
// check those and the file once RunBlankUserSettings has returned.
std::string Cwd()
{
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, folder);
    // Windows gives no trailing backslash here except at a drive's root, so callers add their own
    // before "BLANKS".
    return folder;
}

// Any failure of the query counts as absent, and a folder of that name counts as present.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The height is negative, meaning character height without leading. 16 pixels are 16 * 72 / 96 =
// 12 points at 96 dpi, which is the size the dialog test expects to read.
LOGFONTA Courier()
{
    LOGFONTA font{};
    font.lfHeight = -16;
    font.lfWeight = FW_BOLD;
    lstrcpyA(font.lfFaceName, "Courier New");
    return font;
}

class BlankSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The path has to be known before the delete. A file left by an aborted run would break
        // the tests that start from "nothing stored".
        file = BlankSettingsFile(blank);
        DeleteFileA(file.c_str());
    }
    void TearDown() override
    {
        DeleteFileA(file.c_str());
        // Removes the folder only when it is empty, so the settings file goes first and a BLANKS
        // folder holding anything else stays.
        RemoveDirectoryA((Cwd() + "\\BLANKS").c_str());
    }
    std::string ReadText()
    {
        // Binary mode keeps the CR LF pairs, so the text can be written back unchanged as the base
        // of the mutations.
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // No blank is created under this path; the settings calls get the path alone.
    const std::string blank = "..\\ORDERS\\INVOICE.BLW";
    std::string file;
};

TEST_F(BlankSettings, FileLiesBesideTheProgramAndIsSharedByName)
{
    EXPECT_EQ(file, Cwd() + "\\BLANKS\\INVOICE.CONF");
    // The blank's folder plays no part: two blanks of one name in different folders share one
    // settings file.
    EXPECT_EQ(BlankSettingsFile("C:\\OTHER\\INVOICE.BLW"), file);
}

TEST_F(BlankSettings, FontAndPrintSettingsRoundTripAndClear)
{
    LOGFONTA font{};
    EXPECT_FALSE(LoadBlankMainFont(blank, font));
    ClearBlankPrintSettings(blank);  // no file: nothing made
    EXPECT_FALSE(Exists(file));

    // The font goes in first and the print settings second, so the later font read also proves
    // that saving one section keeps the other.
    SaveBlankMainFont(blank, Courier());
    TPageSetup setup{};
    // Four different margins, so that two sides swapped on the way to the file or back would show.
    setup.Left = 12;
    setup.Right = 7;
    setup.Top = 5;
    setup.Bottom = 9;
    setup.Scale = 80;
    setup.Flags = psLandscape | psShowPages | psShowDate;
    SaveBlankPrintSettings(blank, setup);

    ASSERT_TRUE(LoadBlankMainFont(blank, font));
    EXPECT_STREQ(font.lfFaceName, "Courier New");
    EXPECT_EQ(font.lfHeight, -16);
    // A fresh record, so the values compared below can come from nothing but the file.
    TPageSetup read{};
    ASSERT_TRUE(LoadBlankPrintSettings(blank, read));
    EXPECT_EQ(read.Left, 12);
    EXPECT_EQ(read.Right, 7);
    EXPECT_EQ(read.Top, 5);
    EXPECT_EQ(read.Bottom, 9);
    EXPECT_EQ(read.Scale, 80);
    EXPECT_EQ(read.Flags, psLandscape | psShowPages);  // the date flag is not kept
    // Looks at the raw text as well: the flag must be missing from the file, not merely ignored on
    // reading.
    EXPECT_EQ(ReadText().find("ShowDate"), std::string::npos);

    // The sections are cleared one after the other, and the font must survive the clearing of the
    // print settings.
    ClearBlankPrintSettings(blank);
    EXPECT_FALSE(LoadBlankPrintSettings(blank, read));
    EXPECT_TRUE(LoadBlankMainFont(blank, font));
    ClearBlankMainFont(blank);
    EXPECT_FALSE(LoadBlankMainFont(blank, font));
}

TEST_F(BlankSettings, HostileContentsNeverCrashAndStayInRange)
{
    SaveBlankMainFont(blank, Courier());
    TPageSetup setup{};
    setup.Scale = 100;
    SaveBlankPrintSettings(blank, setup);
    // Taken after both saves, so the mutations further down hit the font line as well as the print
    // section.
    const std::string valid = ReadText();
    // The last row is the accepted form: a face name and thirteen numbers. The others differ from
    // it in one respect, namely an enormous height, an empty face, a weight of 5000 or missing
    // numbers, so a refusal can be put down to that.
    const struct {
        const char* text;
        bool font;
    } fixed[] = {
        {"[Fonts]\r\nMainFont=Arial,-99999999,0,0,0,400,0,0,0,204,0,0,0,0\r\n", false},
        {"[Fonts]\r\nMainFont=,-16,0,0,0,400,0,0,0,204,0,0,0,0\r\n", false},
        {"[Fonts]\r\nMainFont=Arial,-16,0,0,0,5000,0,0,0,204,0,0,0,0\r\n", false},
        {"[Fonts]\r\nMainFont=Arial,-16\r\n", false},
        {"[Fonts]\r\nMainFont=Arial,-16,0,0,0,400,0,0,0,204,0,0,0,0\r\n", true},
    };
    for (const auto& c : fixed) {
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before the load reads it.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        LOGFONTA font{};
        EXPECT_EQ(LoadBlankMainFont(blank, font), c.font) << c.text;
    }
    // Unlike a bad font, a bad print section is still loaded, with its values brought into range:
    // -5 becomes 0, 151 becomes 150, 150 stays, and a scale of 0 becomes 100. For 70000 just the
    // upper limit is checked.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << "[PrintSettings]\r\nFieldL=-5\r\nFieldR=70000\r\nFieldT=151\r\nFieldB=150\r\nScale=0\r\nHorizontal=maybe\r\n";
    TPageSetup read{};
    ASSERT_TRUE(LoadBlankPrintSettings(blank, read));
    EXPECT_EQ(read.Left, 0);
    EXPECT_LE(read.Right, 150);
    EXPECT_EQ(read.Top, 150);
    EXPECT_EQ(read.Bottom, 150);
    EXPECT_EQ(read.Scale, 100);

    // A fixed seed gives the same generator sequence on each run, so a failing mutation can be
    // repeated.
    std::mt19937 random(109);
    for (int i = 0; i < 200; ++i) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << MutateBytes(valid, random);
        LOGFONTA font{};
        // A mutated file may load or be refused. Only a load that reports success has to deliver
        // values in range.
        if (LoadBlankMainFont(blank, font)) {
            EXPECT_LE(std::labs(font.lfHeight), 500);
            EXPECT_NE(font.lfFaceName[0], '\0');
        }
        TPageSetup page{};
        // If the load leaves Scale untouched, a zero from the empty record would fail the lower
        // limit of 1 below.
        page.Scale = 100;
        if (LoadBlankPrintSettings(blank, page)) {
            for (int margin : {page.Left, page.Right, page.Top, page.Bottom})
                EXPECT_LE(margin, 150);
            EXPECT_GE(page.Scale, 1);
            EXPECT_LE(page.Scale, 999);
        }
    }
}

// Puts a scripted function in place of the font dialog, so that OK can be tested without a second
// window. The replacement is global, hence the saving and restoring around each test.
class BlankSettingsDialogTest : public BlankSettings {
protected:
    void SetUp() override
    {
        // The base part goes first because it works out the path of the settings file.
        BlankSettings::SetUp();
        saved = BlankSettingsFontChooser;
        BlankSettingsFontChooser = &Chooser;
        // The counter and the answer are statics that outlive a test, so both are reset here.
        chooserCalls() = 0;
        chooserAnswer() = false;
    }
    void TearDown() override
    {
        BlankSettingsFontChooser = saved;
        BlankSettings::TearDown();
    }
    // Static because Chooser is a plain function without a fixture object to reach its state
    // through.
    static int& chooserCalls() { static int calls; return calls; }
    static bool& chooserAnswer() { static bool answer; return answer; }
    // Plays the user: it counts the call and, if told to agree, fills in the font and returns
    // true. On false the font stays untouched, as after Cancel.
    static bool Chooser(HWND, LOGFONTA& font)
    {
        ++chooserCalls();
        if (chooserAnswer())
            font = Courier();
        return chooserAnswer();
    }
    static std::string Shown(TDisplayField* field)
    {
        // A field with an inner window has its text there. Texts are cut to 255 characters.
        char text[256] = {};
        GetWindowTextA(field->Inner ? field->Inner->HWnd : field->HWnd, text, sizeof text);
        return text;
    }
    static bool Enabled(TDialog& dialog, std::uint16_t command)
    {
        // Has to run while the dialog is open, since it asks the button's window. A dialog without
        // such a button also gives false.
        for (int i = 0; dialog.ButtonList && i < dialog.ButtonList->Count; ++i) {
            auto* button = static_cast<TDialogButton*>(dialog.ButtonList->Items[i]);
            if (button->Command == command)
                return IsWindowEnabled(button->HWnd) != 0;
        }
        return false;
    }
    bool (*saved)(HWND, LOGFONTA&) = nullptr;
    TBlankHeader header{"T", "P"};
};

TEST_F(BlankSettingsDialogTest, ForbiddenPrintSettingsAreGreyedAndErasedOnOk)
{
    BlankSetOption(header, kBlankOptCustomPrintIni, false);
    TPageSetup left{};
    left.Scale = 90;
    SaveBlankPrintSettings(blank, left);
    SaveBlankMainFont(blank, Courier());
    std::string printText, fontText;
    // Both start as the opposite of what is expected, so a callback that never ran fails the test.
    bool change = true, remove = true;
    {
        DialogAnswer answer(IDOK, [&](TDialog& d) {
            auto& dialog = static_cast<TBlankUserSettingsDialog&>(d);
            printText = Shown(dialog.PrintField);
            fontText = Shown(dialog.FontField);
            change = Enabled(d, cmChangePrintSettings);
            remove = Enabled(d, cmDeletePrintSettings);
            // Saves a picture only if the variable names a folder; an ordinary run skips this.
            if (const char* pictures = std::getenv("LV_SCREENSHOT_DIR"); pictures && *pictures) {
                ShowWindow(d.HWnd, SW_SHOW);
                // Paints the window and its children at once, so the picture does not catch a
                // half-drawn dialog.
                RedrawWindow(d.HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
                SaveWindowPicture(d.HWnd, std::string(pictures) + "/blank-user-settings.bmp");
            }
        });
        EXPECT_EQ(RunBlankUserSettings(nullptr, header, blank), IDOK);
        // The title carries the name of the settings file, not that of the blank.
        EXPECT_EQ(answer.Title, Cp1251("Пользовательские настройки бланка - INVOICE.CONF"));
    }
    EXPECT_EQ(printText, Cp1251("Изменение запрещено"));
    EXPECT_EQ(fontText, "Courier New, 12" + Cp1251(" жирный"));
    EXPECT_FALSE(change);
    EXPECT_FALSE(remove);
    // OK drops the stored print section because the blank forbids it, while the font saved beside
    // it stays.
    EXPECT_FALSE(IniSectionExists(ShortStr(file), ShortStr("PrintSettings")));
    LOGFONTA font{};
    EXPECT_TRUE(LoadBlankMainFont(blank, font));
}

// "Удалить" in each state of the print-settings group; the file's section
// goes only when the dialog is confirmed.
TEST_F(BlankSettingsDialogTest, DeletingPrintSettingsInEachStateAndTheFileOnlyAfterOk)
{
    struct Case {
        const char* name;
        bool allowed;
        // Whether the file has a print section before the dialog opens.
        bool held;
        int answer;
        const char* shown;
        bool changeEnabled;
        // Whether the section is still in the file afterwards. In "held, Cancel" the dialog drops
        // its record, yet the scale of 90 saved before stays on disk.
        bool sectionAfter;
    };
    const Case cases[] = {
        {"held, OK", true, true, IDOK, "Не заданы", true, false},
        {"held, Cancel", true, true, IDCANCEL, "Не заданы", true, true},
        {"none held, OK", true, false, IDOK, "Не заданы", true, false},
        {"forbidden, Cancel", false, true, IDCANCEL, "Изменение запрещено", false, true},
    };
    for (const Case& c : cases) {
        // The rows share one file, and the Cancel row leaves its section behind, which would spoil
        // the "none held" row after it.
        DeleteFileA(file.c_str());
        BlankSetOption(header, kBlankOptCustomPrintIni, c.allowed);
        if (c.held) {
            TPageSetup left{};
            left.Scale = 90;
            SaveBlankPrintSettings(blank, left);
        }
        std::string shown;
        bool change = false, remove = true, deleteAll = true, heldAfterClick = true, heldAfterSecond = true;
        {
            DialogAnswer answer(c.answer, [&](TDialog& d) {
                auto& dialog = static_cast<TBlankUserSettingsDialog&>(d);
                for (int i = 0; d.ButtonList && i < d.ButtonList->Count; ++i)
                    if (auto* button = static_cast<TDialogButton*>(d.ButtonList->Items[i]);
                        button->Command == cmDeletePrintSettings && IsWindowEnabled(button->HWnd))
                        SendMessageA(button->HWnd, BM_CLICK, 0, 0);
                // BM_CLICK was sent, not posted, so its effect is complete here. In the forbidden
                // row no click goes out, and an empty record means the dialog did not take over
                // the stored one.
                heldAfterClick = dialog.PrintSettings.has_value();
                // Given again; while forbidden (its button grey) even a
                // record somehow held stays.
                if (!dialog.Allowed)
                    dialog.PrintSettings = TPageSetup{};
                // Calls the command directly, past the greyed button. With nothing held it must do
                // no harm; while forbidden it must leave the record just planted.
                dialog.DeletePrintSettings();
                heldAfterSecond = dialog.PrintSettings.has_value();
                shown = Shown(dialog.PrintField);
                change = Enabled(d, cmChangePrintSettings);
                remove = Enabled(d, cmDeletePrintSettings);
                deleteAll = Enabled(d, cmDeleteAllSettings);
            });
            EXPECT_EQ(RunBlankUserSettings(nullptr, header, blank), c.answer) << c.name;
        }
        EXPECT_EQ(shown, Cp1251(c.shown)) << c.name;
        EXPECT_FALSE(heldAfterClick) << c.name << ": the button's click drops them";
        EXPECT_EQ(heldAfterSecond, !c.allowed) << c.name;
        EXPECT_EQ(change, c.changeEnabled) << c.name;
        EXPECT_FALSE(remove) << c.name;
        // Forbidden: the ignored command runs no update either.
        EXPECT_FALSE(deleteAll) << c.name << ": only a replacing font would be left to delete";
        EXPECT_EQ(Exists(file) && IniSectionExists(ShortStr(file), ShortStr("PrintSettings")), c.sectionAfter) << c.name;
    }
}

TEST_F(BlankSettingsDialogTest, ReplaceWithoutAFontAsksForOneAndCancelKeepsTheDialog)
{
    BlankSetOption(header, kBlankOptCustomPrintIni, true);
    {
        // OK while "Заменить" is ticked and no font chosen: the font dialog
        // comes, is cancelled, and the dialog stays (ended by the Cancel after).
        DialogAnswer answer(IDOK, [&](TDialog& d) {
            auto& dialog = static_cast<TBlankUserSettingsDialog&>(d);
            SendMessageA(dialog.OwnFontBox->HWnd, BM_SETCHECK, BST_CHECKED, 0);
            // BM_SETCHECK sets the tick without telling the parent, so the click notice a real
            // button would send is sent by hand.
            SendMessageA(d.HWnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(dialog.OwnFontBox->HWnd), BN_CLICKED),
                         LPARAM(dialog.OwnFontBox->HWnd));
        });
        // The scripted answer was OK, so IDCANCEL shows that OK did not close the dialog.
        EXPECT_EQ(RunBlankUserSettings(nullptr, header, blank), IDCANCEL);
    }
    EXPECT_EQ(chooserCalls(), 1);
    EXPECT_FALSE(Exists(file));

    // The same steps again with a chooser that agrees: now OK closes the dialog and the chosen
    // font reaches the file.
    chooserAnswer() = true;
    {
        DialogAnswer answer(IDOK, [&](TDialog& d) {
            auto& dialog = static_cast<TBlankUserSettingsDialog&>(d);
            SendMessageA(dialog.OwnFontBox->HWnd, BM_SETCHECK, BST_CHECKED, 0);
            SendMessageA(d.HWnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(dialog.OwnFontBox->HWnd), BN_CLICKED),
                         LPARAM(dialog.OwnFontBox->HWnd));
        });
        EXPECT_EQ(RunBlankUserSettings(nullptr, header, blank), IDOK);
    }
    LOGFONTA font{};
    EXPECT_TRUE(LoadBlankMainFont(blank, font));
}

TEST_F(BlankSettingsDialogTest, DeleteAllRemovesTheFile)
{
    SaveBlankMainFont(blank, Courier());
    ASSERT_TRUE(Exists(file));
    {
        DialogAnswer answer(cmDeleteAllSettings, nullptr);
        // The dialog ends with the command's own number, not with IDOK.
        EXPECT_EQ(RunBlankUserSettings(nullptr, header, blank), cmDeleteAllSettings);
    }
    EXPECT_FALSE(Exists(file));
}

// The chooser's command reads the header from the blank file; a file that
// is no blank says why and opens no dialog.
TEST_F(BlankSettingsDialogTest, TheCommandReadsTheBlanksHeaderFirst)
{
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string path = std::string(temp) + "LVUSRSET.BLW";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "not a blank";
    BoxAnswer boxes;
    {
        DialogAnswer answer(IDOK, nullptr);
        // The answer on offer was OK, so IDCANCEL comes from the refusal of the file, before any
        // dialog.
        EXPECT_EQ(EditBlankUserSettings(nullptr, path), IDCANCEL);
        EXPECT_FALSE(answer.Seen);
    }
    EXPECT_EQ(BoxAnswer::Texts().size(), 1u);

    TBlankModel model;
    model.Header.Title.SetText("Invoice");
    TByteStream out;
    // StoreBinary reports an error as a true value, so false means the blank was written.
    ASSERT_FALSE(model.StoreBinary(out));
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(out.Bytes().data()), static_cast<std::streamsize>(out.Bytes().size()));
    {
        DialogAnswer answer(IDCANCEL, nullptr);
        EXPECT_EQ(EditBlankUserSettings(nullptr, path), IDCANCEL);
        EXPECT_TRUE(answer.Seen);
        EXPECT_NE(answer.Title.find("LVUSRSET"), std::string::npos) << answer.Title;
    }
    // Still one: the count covers both calls, and the valid blank added no message.
    EXPECT_EQ(BoxAnswer::Texts().size(), 1u);
    DeleteFileA(path.c_str());
}

}  // namespace
