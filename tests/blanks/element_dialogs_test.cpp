// The element dialogs of the blank editor, run for real under the desktop
// and answered from inside their own modal loop: the kind of a new element,
// the element options of the base element, the frame and image parameters
// and the renaming of fields.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>
#include <string>

#include "blank_test_support.h"
#include "dialog_answer.h"
#include "blanks/dialogs/chart_dialogs.h"
#include "blanks/dialogs/control_element_dialogs.h"
#include "blanks/dialogs/element_dialogs.h"
#include "blanks/dialogs/events_dialog.h"
#include "blanks/dialogs/lib_func_edit.h"
#include "blanks/elements/button_element.h"
#include "blanks/elements/chart_element.h"
#include "blanks/elements/checkbox_element.h"
#include "blanks/dialogs/image_dialog.h"
#include "blanks/elements/frame_element.h"
#include "blanks/elements/image_element.h"
#include "blanks/elements/page_break_element.h"
#include "blanks/model/blank_model.h"
#include "blanks/model/field_element.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "reports/table_window.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/list_fields.h"
#include "tests/ui/window_picture.h"

#include <cstdlib>
#include <vector>

namespace {

// Message boxes are answered and counted.
class Boxes {
public:
    // The count is static and outlives one test, so it starts again from zero here. The hook found
    // in place is kept first, because the destructor has to put that one back.
    Boxes() : saved_(BoxFunction) { Count = 0; BoxFunction = &Answer; }
    ~Boxes() { BoxFunction = saved_; }
    static inline int Count = 0;

private:
    // IDOK is returned whatever buttons the box would have had, so code that asks a question goes
    // on as if the user had agreed. The count lets a test claim that no box came up.
    static int WINAPI Answer(HWND, LPCSTR, LPCSTR, UINT) { ++Count; return IDOK; }
    MessageBoxFunction saved_;
};

// Owner for elements that belong to no blank. FormatInfo answers false and leaves its two
// arguments untouched, so the caller keeps whatever it had put in them.
class CountingOwner : public TElementOwner {
public:
    int Modified = 0;
    bool FormatInfo(int&, int&) const override { return false; }
    // Calls with false leave the count alone. A value of 1 after an edit therefore means exactly
    // one report of a change, and 2 would mean the element reported it twice.
    void SetModified(bool modified) override { Modified += modified ? 1 : 0; }
};


// The state is asked from the control itself. A box in the third, indeterminate state would count
// as not checked here.
bool Checked(TWindow* box) { return SendMessageA(box->HWnd, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// A click as the dialog hears it: the box toggles, the dialog is told.
void Click(TDialog& dialog, TWindow* box)
{
    // BM_SETCHECK changes the box without notifying its parent, so the WM_COMMAND has to follow by
    // hand. The state is set first so that a handler reading the box sees the new one.
    SendMessageA(box->HWnd, BM_SETCHECK, Checked(box) ? BST_UNCHECKED : BST_CHECKED, 0);
    SendMessageA(dialog.HWnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box->HWnd), BN_CLICKED), LPARAM(box->HWnd));
}

// LB_GETTEXT takes no buffer size, so the item must fit 255 characters and the terminator. For an
// index outside the list nothing is copied, and the zeroed buffer gives an empty string.
std::string ListText(HWND list, int index)
{
    char text[256] = {};
    SendMessageA(list, LB_GETTEXT, WPARAM(index), LPARAM(text));
    return text;
}

// The box hook is a member, so it is in place before SetUp runs and stays until after TearDown. A
// message box raised anywhere in between is answered instead of stopping the run.
class ElementDialogs : public ::testing::Test {
protected:
    // A derived fixture that overrides SetUp must call this one, as ControlDialogs does.
    void SetUp() override { InitLocaleModule(); }
    Boxes boxes_;
};

TEST_F(ElementDialogs, NewElementItemsGiveTheirKinds)
{
    // Frame, field, page break, image, button, check box, chart.
    const int kinds[] = {1, 2, 3, 4, 7, 8, 6};
    // The kinds do not follow the list order: item 4 gives kind 7 and item 5 gives kind 8, while
    // item 6 gives kind 6. A new list item therefore needs its own entry in this mapping.
    for (int item = 0; item < 7; ++item)
        EXPECT_EQ(NewElementKindOfItem(item), kinds[item]) << item;
    // -1 is also what a list box returns as its selection when nothing is chosen, so an empty
    // choice passes through as no kind. Item 7 is the first one past the end.
    EXPECT_EQ(NewElementKindOfItem(-1), -1);
    EXPECT_EQ(NewElementKindOfItem(7), -1);
}

TEST_F(ElementDialogs, NewElementDialogOffersTheKindsAndAnswersTheChosenOne)
{
    // Filled inside the modal loop and compared after it, since the list control exists just while
    // the dialog is open.
    std::vector<std::string> shown;
    {
        // "График" is the last item and gives kind 6.
        DialogAnswer answer(IDOK, [&](TDialog& d) {
            HWND list = static_cast<TNewElementDialog&>(d).Kinds->HWnd;
            const int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i)
                shown.push_back(ListText(list, i));
            // LB_SETCURSEL sends no selection notification, so the choice can reach the answer
            // only if the dialog reads the list itself when it closes.
            SendMessageA(list, LB_SETCURSEL, 6, 0);
        });
        EXPECT_EQ(ChooseNewElementKind(nullptr, false), 6);
        EXPECT_EQ(answer.Title, Cp1251("Новый элемент"));
    }
    const std::vector<std::string> expected = {Cp1251("Рамка"),  Cp1251("Графа"), Cp1251("Разрыв страницы"),
                                               Cp1251("Рисунок"), Cp1251("Кнопка"), Cp1251("Опция"),
                                               Cp1251("График")};
    EXPECT_EQ(shown, expected);
    {
        DialogAnswer answer(IDOK, [](TDialog& d) {
            // Item 6 happens to give kind 6, so the first round could not tell an item index from
            // a kind. Item 4 must come back as 7, which shows that the index is translated.
            SendMessageA(static_cast<TNewElementDialog&>(d).Kinds->HWnd, LB_SETCURSEL, 4, 0);
        });
        EXPECT_EQ(ChooseNewElementKind(nullptr, false), 7);
    }
    {
        DialogAnswer answer(IDCANCEL, [](TDialog& d) {
            SendMessageA(static_cast<TNewElementDialog&>(d).Kinds->HWnd, LB_SETCURSEL, 2, 0);
        });
        // Item 2 would have given kind 3 on OK. Cancel gives -1 instead, and Seen proves that the
        // dialog did open, unlike in the next case.
        EXPECT_EQ(ChooseNewElementKind(nullptr, false), -1);
        EXPECT_TRUE(answer.Seen);
    }
    {
        // No dialog while a cell editor is active.
        DialogAnswer answer(IDOK, nullptr);
        // The answer stands ready with OK, so a dialog opened by mistake would be closed and
        // noticed through Seen rather than hang the test.
        EXPECT_EQ(ChooseNewElementKind(nullptr, true), -1);
        EXPECT_FALSE(answer.Seen);
    }
}

TEST_F(ElementDialogs, BaseElementEditsOptionsPositionAndSize)
{
    CountingOwner owner;
    TBlankElement element(&owner, 5, 7, 10, 2);
    // The starting options are chosen so that the new word below switches one off, one on and
    // leaves one as it was: stop and move become extend and move.
    element.EditorStop = 1;
    element.AutoExtend = 0;
    element.AutoMove = 1;
    TElementBounds repaint;
    // These variables carry what the dialog showed out of the callback. The checks come after the
    // modal loop, when the controls can no longer be asked.
    std::uint16_t shownOptions = 0;
    ShortStr shownX;
    long double xMax = 0, widthMax = 0, widthMin = 0;
    {
        DialogAnswer answer(IDOK, [&](TDialog& d) {
            auto& dialog = static_cast<TElementOptionsDialog&>(d);
            shownOptions = dialog.Options->GetData();
            shownX = dialog.X->GetText();
            xMax = dialog.X->Maximum;
            widthMin = dialog.Width->Minimum;
            widthMax = dialog.Width->Maximum;
            dialog.Options->SetData(kOptionAutoExtend | kOptionAutoMove);
            // Y and Width are left untouched on purpose. They must come back as 7 and 10, which
            // shows that the dialog was filled with the element's own values before OK wrote them
            // back.
            dialog.X->SetValue(12);
            dialog.Height->SetValue(4);
        });
        // The call blocks in the dialog's modal loop, and the callback above runs inside it. It
        // returns true when the dialog was confirmed.
        ASSERT_TRUE(element.EditProperties(nullptr, repaint));
        EXPECT_EQ(answer.Title, Cp1251("Опции элемента"));
    }
    EXPECT_EQ(shownOptions, kOptionEditorStop | kOptionAutoMove);
    EXPECT_EQ(std::string(shownX.View()), "5");
    EXPECT_EQ(xMax, 1000);
    EXPECT_EQ(widthMin, 1);
    EXPECT_EQ(widthMax, 100);
    EXPECT_EQ(element.EditorStop, 0);
    EXPECT_NE(element.AutoExtend, 0);
    EXPECT_NE(element.AutoMove, 0);
    EXPECT_EQ(element.X, 12);
    EXPECT_EQ(element.Y, 7);
    EXPECT_EQ(element.Width, 10);
    EXPECT_EQ(element.Height, 4);
    // The bounds handed out for repainting are the ones after the edit: X is the new 12, not the
    // old 5.
    EXPECT_EQ(repaint.X, 12);
    EXPECT_EQ(repaint.Height, 4);
    // Options, position and height changed together, yet the owner hears of it once.
    EXPECT_EQ(owner.Modified, 1);

    // Cancel changes nothing.
    {
        DialogAnswer answer(IDCANCEL, [](TDialog& d) { static_cast<TElementOptionsDialog&>(d).X->SetValue(99); });
        EXPECT_FALSE(element.EditProperties(nullptr, repaint));
    }
    // X had been set to 99 in the cancelled dialog, so 12 shows that the fields are written back
    // on OK alone.
    EXPECT_EQ(element.X, 12);
    EXPECT_EQ(owner.Modified, 1);
}

TEST_F(ElementDialogs, FrameDialogEditsOptionsAndLineWidthOnly)
{
    CountingOwner owner;
    TFrameElement frame(&owner, 3, 4, 20, 5);
    // 2 lies in the middle of the permitted widths 1 to 3, so both the value shown and the later
    // change to 3 can be told from the limits' lower end.
    frame.SetLineWidth(2);
    TElementBounds repaint;
    std::uint16_t shownOptions = 0;
    ShortStr shownWidth;
    long double widthMin = 0, widthMax = 0;
    {
        DialogAnswer answer(IDOK, [&](TDialog& d) {
            auto& dialog = static_cast<TFrameParamsDialog&>(d);
            shownOptions = dialog.Options->GetData();
            shownWidth = dialog.LineWidth->GetText();
            widthMin = dialog.LineWidth->Minimum;
            widthMax = dialog.LineWidth->Maximum;
            // The word replaces the whole set of options: the two left out of it must be switched
            // off in the frame, not merely stay as they were.
            dialog.Options->SetData(kOptionAutoMove);
            dialog.LineWidth->SetValue(3);
        });
        ASSERT_TRUE(frame.EditProperties(nullptr, repaint));
        EXPECT_EQ(answer.Title, Cp1251("Параметры рамки"));
        EXPECT_EQ(answer.HelpContext, 2013);
    }
    // A new frame has all three options on.
    EXPECT_EQ(shownOptions, kOptionEditorStop | kOptionAutoExtend | kOptionAutoMove);
    EXPECT_EQ(std::string(shownWidth.View()), "2");
    EXPECT_EQ(widthMin, 1);
    EXPECT_EQ(widthMax, 3);
    // Compared as a whole word, so a leftover stop or extend option would fail here.
    EXPECT_EQ(frame.OptionWord(), kOptionAutoMove);
    EXPECT_EQ(frame.LineWidth(), 3);
    EXPECT_EQ(frame.X, 3);
    EXPECT_EQ(frame.Width, 20);
    // The frame did not move, but its full bounds are still returned, because a new line width
    // changes how the whole frame is drawn.
    EXPECT_EQ(repaint.X, 3);
    EXPECT_EQ(repaint.Y, 4);
    EXPECT_EQ(repaint.Width, 20);
    EXPECT_EQ(repaint.Height, 5);
    EXPECT_EQ(owner.Modified, 1);
    {
        DialogAnswer answer(IDCANCEL, [](TDialog& d) { static_cast<TFrameParamsDialog&>(d).LineWidth->SetValue(1); });
        EXPECT_FALSE(frame.EditProperties(nullptr, repaint));
    }
    EXPECT_EQ(frame.LineWidth(), 3);
    EXPECT_EQ(owner.Modified, 1);
}

TEST_F(ElementDialogs, PageBreakOpensNoDialogAndFieldItsParameters)
{
    // Neither element has an owner. That is enough here, since neither edit below ends in a change
    // that would have to be reported.
    TPageBreakElement page(nullptr, 40);
    TFieldElement field(nullptr, 1, 1, 10, 1);
    TElementBounds repaint;
    {
        DialogAnswer answer(IDOK, nullptr);
        // False means nothing was changed, the same result as a cancelled dialog. A caller cannot
        // tell the two apart from the return value.
        EXPECT_FALSE(page.EditProperties(nullptr, repaint));
        EXPECT_FALSE(answer.Seen);
    }
    // The field's own dialog; Cancel changes nothing.
    DialogAnswer answer(IDCANCEL, nullptr);
    EXPECT_FALSE(field.EditProperties(nullptr, repaint));
    EXPECT_TRUE(answer.Seen);
    // The expected title is read from the string resource the test names by number, so rewording
    // that resource does not break the check.
    EXPECT_EQ(answer.Title, LoadResString(10049).Str());
    EXPECT_EQ(field.Width, 10);
}

TEST_F(ElementDialogs, RenameDialogGreysWhatItsBoxesSwitchOffAndKeepsTheValues)
{
    TRenameFieldsRecord record;
    record.Scope = 2;
    const std::string name = Cp1251("Сумма");
    // The name is stored with its length in the first byte and the characters from index 1 on. The
    // five letters here take five bytes in code page 1251, so byte 0 holds 5 and the text fills
    // bytes 1 to 5.
    record.NewName[0] = char(name.size());
    std::memcpy(record.NewName + 1, name.data(), name.size());
    record.ChangeIndex = 1;
    record.IndexKind = 1;
    record.IndexValue = -5;
    // Each flag starts as the opposite of what is expected below. If the callback did not run, the
    // checks would fail instead of passing on the starting values.
    bool nameAtStart = true, kindAtStart = false, valueAtStart = false;
    bool kindAfter = true, valueAfter = true, nameAfter = false;
    long double lowest = 0, highest = 0;
    {
        DialogAnswer answer(IDOK, [&](TDialog& d) {
            auto& dialog = static_cast<TRenameFieldsDialog&>(d);
            nameAtStart = IsWindowEnabled(dialog.NewName->HWnd);
            kindAtStart = IsWindowEnabled(dialog.IndexKind->HWnd);
            valueAtStart = IsWindowEnabled(dialog.IndexValue->HWnd);
            lowest = dialog.IndexValue->Minimum;
            highest = dialog.IndexValue->Maximum;
            // The index box was on and goes off, the name box was off and goes on. One pass thus
            // covers both directions of the greying.
            Click(d, dialog.ChangeIndex);
            Click(d, dialog.ChangeName);
            kindAfter = IsWindowEnabled(dialog.IndexKind->HWnd);
            valueAfter = IsWindowEnabled(dialog.IndexValue->HWnd);
            nameAfter = IsWindowEnabled(dialog.NewName->HWnd);
        });
        // The record is both input and output: it fills the dialog, and after OK it holds the
        // edited values.
        ASSERT_TRUE(RunRenameFieldsDialog(nullptr, record));
        EXPECT_EQ(answer.Title, Cp1251("Переименование граф"));
    }
    EXPECT_FALSE(nameAtStart);
    EXPECT_TRUE(kindAtStart);
    EXPECT_TRUE(valueAtStart);
    EXPECT_FALSE(kindAfter);
    EXPECT_FALSE(valueAfter);
    EXPECT_TRUE(nameAfter);
    EXPECT_EQ(lowest, -100000000);
    EXPECT_EQ(highest, 100000000);
    // The greyed values stay in the record.
    EXPECT_EQ(record.Scope, 2);
    EXPECT_EQ(record.ChangeName, 1);
    // Switching the index off clears this flag alone. The kind 1 and the value -5 checked below
    // survive, so switching it on again would bring them back.
    EXPECT_EQ(record.ChangeIndex, 0);
    EXPECT_EQ(record.IndexKind, 1);
    EXPECT_EQ(record.IndexValue, -5);
    // The length byte is read as unsigned first. With a signed char a length above 127 would turn
    // negative and then into a huge size.
    EXPECT_EQ(std::string(record.NewName + 1, std::size_t(std::uint8_t(record.NewName[0]))), name);
    EXPECT_EQ(Boxes::Count, 0);
}

}  // namespace

namespace {

// AnswerFileChoice is a plain function that cannot capture anything, so the path to answer with
// and the request it received pass through these two variables. Set the path before the dialog's
// browse button is used.
std::string ChosenByUser;
TPictureFileRequest AskedFor;
// Stands for a user who accepts: the request is kept for later checks, the path set beforehand is
// handed out, and the proposed start value is ignored.
bool AnswerFileChoice(HWND, const TPictureFileRequest& request, const std::string&, std::string& chosen)
{
    AskedFor = request;
    chosen = ChosenByUser;
    return true;
}

// Chosen pictures are named relative to the images folder by the plug-in's
// envGetRelPath, as the program binds it.
class PluginRelativePaths {
public:
    // The previous lookup is saved in the initialiser list, before the body replaces it, so the
    // destructor can put it back.
    PluginRelativePaths() : module_(LoadLibraryA("lvplug8.dll")), saved_(PictureRelativePath)
    {
        // The step through a plain pointer is there because some compilers warn about a direct
        // cast between unlike function pointer types.
        entry_ = reinterpret_cast<decltype(entry_)>(reinterpret_cast<void*>(GetProcAddress(module_, "envGetRelPath")));
        PictureRelativePath = [](const std::string& folder, const std::string& path, std::string& relative) {
            // The entry takes wide strings while the program keeps its paths in the ANSI code
            // page, hence the conversion both ways. The limit of 255 leaves the last element of
            // each buffer zero.
            wchar_t base[256] = {}, full[256] = {}, answer[256] = {};
            MultiByteToWideChar(CP_ACP, 0, folder.c_str(), -1, base, 255);
            MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, full, 255);
            // On failure the output string is left untouched, and false tells the caller that
            // there is no relative path.
            if (entry_ == nullptr || !entry_(base, full, answer))
                return false;
            char text[256] = {};
            WideCharToMultiByte(CP_ACP, 0, answer, -1, text, 255, nullptr, nullptr);
            relative = text;
            return true;
        };
    }
    ~PluginRelativePaths()
    {
        // The lookup is restored before the library is released. In the other order it would for a
        // moment lead into unloaded code.
        PictureRelativePath = saved_;
        FreeLibrary(module_);
    }
    // A copy would release the module and restore the lookup a second time, so copying is ruled
    // out.
    PluginRelativePaths(const PluginRelativePaths&) = delete;
    PluginRelativePaths& operator=(const PluginRelativePaths&) = delete;
    // Tests assert this before going on, so a plug-in that cannot be loaded shows up as such and
    // not as a wrong path later.
    bool Ready() const { return entry_ != nullptr; }

private:
    HMODULE module_;
    RelativePathLookup saved_;
    // Static because the lookup lambda captures nothing and so can reach only what is not tied to
    // an object. The arguments are the folder, the full path and the buffer for the answer.
    static inline BOOL(WINAPI* entry_)(const wchar_t*, const wchar_t*, wchar_t*) = nullptr;
};
// The chosen paths in the tests are written in small letters while this folder has capitals, so
// they become relative only when letter case is ignored.
ShortStr ImagesFolderForTests() { return ShortStr("C:\\Forms\\Images"); }

TEST_F(ElementDialogs, ImageDialogEditsFileOptionsAndTurn)
{
    CountingOwner owner;
    TImageElement image(&owner, 2, 3);
    image.StoredFile = image.ShownFile = "a.bmp";
    image.Framed = 1;
    image.Centre = 1;
    image.Orientation = 2;
    // Both hooks are global to the program, so their old values are kept here and put back as soon
    // as the dialog has closed.
    const auto savedChooser = ChooseImageFile;
    const auto savedFolder = BlankImagesFolderSource;
    ChooseImageFile = &AnswerFileChoice;
    BlankImagesFolderSource = &ImagesFolderForTests;
    ChosenByUser = "c:\\forms\\images\\stamps\\seal.bmp";
    PluginRelativePaths relativePaths;
    ASSERT_TRUE(relativePaths.Ready());
    std::string shownFile, browsed;
    std::uint16_t shownOptions = 0;
    LRESULT shownTurn = -1;
    bool centreBefore = false, centreAfter = true;
    TElementBounds repaint;
    {
        DialogAnswer answer(IDOK, [&](TDialog& d) {
            auto& dialog = static_cast<TImageParamsDialog&>(d);
            shownFile = dialog.File->GetText().Str();
            shownOptions = dialog.Options->GetData();
            shownTurn = SendMessageA(dialog.Turn->HWnd, CB_GETCURSEL, 0, 0);
            // Item 1 is the centring box and item 3 the stretching box. Centring must still be
            // available here, as the image starts framed and centred but not stretched.
            centreBefore = IsWindowEnabled(dialog.Options->ItemHandle(1));
            // Stretching greys centring.
            dialog.Options->SetData(kImageStretch | kImagePrintOnly);
            // The boxes were already set through SetData. The click notification is sent as well
            // so that the dialog works out again which boxes are available; sending it does not
            // toggle the box.
            HWND stretch = dialog.Options->ItemHandle(3);
            SendMessageA(d.HWnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(stretch), BN_CLICKED), LPARAM(stretch));
            centreAfter = IsWindowEnabled(dialog.Options->ItemHandle(1));
            SendMessageA(dialog.Turn->HWnd, CB_SETCURSEL, 3, 0);
            HWND browse = d.BarButtonWithCommand(TImageParamsDialog::kCmBrowse)->HWnd;
            // SendMessage returns after the dialog has handled the command, so the file field can
            // be read on the next line with the chosen path already in it.
            SendMessageA(d.HWnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(browse), BN_CLICKED), LPARAM(browse));
            browsed = dialog.File->GetText().Str();
        });
        ASSERT_TRUE(image.EditProperties(nullptr, repaint));
        EXPECT_EQ(answer.Title, Cp1251("Параметры рисунка"));
    }
    ChooseImageFile = savedChooser;
    BlankImagesFolderSource = savedFolder;
    EXPECT_EQ(shownFile, "a.bmp");
    EXPECT_EQ(shownOptions, kImageFramed | kImageCentre);
    // The list position is the orientation itself: 2 in the image selects item 2, and choosing
    // item 3 stores 3 below.
    EXPECT_EQ(shownTurn, 2);
    EXPECT_TRUE(centreBefore);
    EXPECT_FALSE(centreAfter);
    // Bitmaps only, the read-only box hidden.
    EXPECT_EQ(AskedFor.FilterName, Cp1251("Точечные рисунки"));
    EXPECT_EQ(AskedFor.FilterMask, "*.bmp");
    EXPECT_TRUE(AskedFor.HideReadOnly);
    // "c:\forms\images\stamps\seal.bmp" under "C:\Forms\Images" leaves "stamps\seal.bmp": the
    // subfolder is kept, the images folder is cut off.
    EXPECT_EQ(browsed, "stamps\\seal.bmp");
    EXPECT_EQ(image.StoredFile, "stamps\\seal.bmp");
    EXPECT_EQ(image.ShownFile, "stamps\\seal.bmp");
    // The new word held stretching and printing only, so framing and centring are cleared and not
    // just left as they were.
    EXPECT_EQ(image.Framed, 0);
    EXPECT_EQ(image.Centre, 0);
    EXPECT_EQ(image.PrintOnly, 1);
    EXPECT_EQ(image.Stretch, 1);
    EXPECT_EQ(image.Orientation, 3);
    EXPECT_EQ(repaint.X, 2);
    // The test gives the image a position but no size, so this width is the one the element sets
    // for itself.
    EXPECT_EQ(repaint.Width, 10);
    EXPECT_EQ(owner.Modified, 1);
    {
        DialogAnswer answer(IDCANCEL, [](TDialog& d) {
            static_cast<TImageParamsDialog&>(d).File->SetText(ShortStr("other.bmp"));
        });
        EXPECT_FALSE(image.EditProperties(nullptr, repaint));
    }
    EXPECT_EQ(image.StoredFile, "stamps\\seal.bmp");
}

TEST(ImageDialogPaths, ChosenFilesInsideTheImagesFolderBecomeRelative)
{
    struct Case {
        const char* path;
        const char* folder;
        const char* expected;
    };
    // The folder may or may not end in a backslash, and letter case does not count. "C:\FF" merely
    // begins like "C:\F" and is another folder. An empty folder, or a path that is the folder
    // itself with no file name after it, leaves the path as it was.
    const Case cases[] = {
        {"C:\\F\\pic.bmp", "C:\\F", "pic.bmp"},
        {"c:\\f\\x\\p.bmp", "C:\\F\\", "x\\p.bmp"},
        {"C:\\Other\\p.bmp", "C:\\F", "C:\\Other\\p.bmp"},
        {"C:\\FF\\p.bmp", "C:\\F", "C:\\FF\\p.bmp"},
        {"C:\\F\\p.bmp", "", "C:\\F\\p.bmp"},
        {"C:\\F\\", "C:\\F", "C:\\F\\"},
    };
    {
        // The inner block ends the plug-in's binding before the last check, which needs the lookup
        // as it was without it.
        PluginRelativePaths relativePaths;
        ASSERT_TRUE(relativePaths.Ready());
        for (const Case& c : cases)
            EXPECT_EQ(ImagePathInFolder(c.path, c.folder), c.expected) << c.path << " in " << c.folder;
    }
    // Without the plug-in's entry every path stays as chosen.
    EXPECT_EQ(ImagePathInFolder("C:\\F\\pic.bmp", "C:\\F"), "C:\\F\\pic.bmp");
}

}  // namespace

namespace {

// Some of these fields wrap an inner control that holds the text. When there is one it is read,
// otherwise the field's own window.
std::string Shown(TDisplayField* field)
{
    char text[256] = {};
    GetWindowTextA(field->Inner ? field->Inner->HWnd : field->HWnd, text, sizeof text);
    return text;
}
// Sends the button's notification straight to the dialog. A command that opens another dialog
// comes back only when that one has closed, so its answer must be prepared before this call.
void ClickBar(TDialog& dialog, std::uint16_t command)
{
    HWND button = dialog.BarButtonWithCommand(command)->HWnd;
    SendMessageA(dialog.HWnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), LPARAM(button));
}
bool Enabled(TDialog& dialog, std::uint16_t command) { return IsWindowEnabled(dialog.BarButtonWithCommand(command)->HWnd); }

LOGFONTA ChosenFont;
// Whatever font the dialog proposes is replaced by the one the test set, and the choice counts as
// confirmed.
bool AnswerFontChoice(HWND, LOGFONTA& font)
{
    font = ChosenFont;
    return true;
}
std::vector<std::string> OpenedHandlers;

// A blank with one event whose handler the dialogs show.
class ControlDialogs : public ElementDialogs {
protected:
    // The base part comes first. The hooks are then saved before they are replaced, since TearDown
    // can restore only what was saved here.
    void SetUp() override
    {
        ElementDialogs::SetUp();
        blank.Events.push_back(std::make_unique<TBlankEvent>("Click1"));
        // The library and function names given here appear in the dialog as ["LIB"].Нажатие and
        // reach the opener below as two separate strings.
        blank.Events.back()->SetHandler("LIB", Cp1251("Нажатие"), 0);
        savedChooser = ChooseImageFile;
        savedFolder = BlankImagesFolderSource;
        savedFonts = ControlFontChooser;
        savedOpener = OpenLibraryFunction;
        ChooseImageFile = &AnswerFileChoice;
        BlankImagesFolderSource = &ImagesFolderForTests;
        ControlFontChooser = &AnswerFontChoice;
        OpenLibraryFunction = [](const std::string& library, const std::string& function) {
            OpenedHandlers.push_back(library + "." + function);
        };
        // The list is global and would otherwise still hold the handlers opened by an earlier
        // test.
        OpenedHandlers.clear();
        GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof editorFont, &editorFont);  // no editor: the GUI font
    }
    void TearDown() override
    {
        ChooseImageFile = savedChooser;
        BlankImagesFolderSource = savedFolder;
        ControlFontChooser = savedFonts;
        OpenLibraryFunction = savedOpener;
    }
    // The elements of the tests get a pointer to this blank as their owner. Those created as
    // locals of a test are gone before the fixture destroys it.
    TBlankModel blank;
    LOGFONTA editorFont{};
    ImageFileChooser savedChooser = nullptr;
    ImageFolderLookup savedFolder = nullptr;
    bool (*savedFonts)(HWND, LOGFONTA&) = nullptr;
    LibraryFunctionOpener savedOpener = nullptr;
};

TEST_F(ControlDialogs, ButtonDialogEditsTextsPictureLayoutAndFont)
{
    TButtonElement button(&blank, 4, 2, 12, 1);
    button.Name.SetText("B1");
    button.Text.SetText("Go");
    button.EventName.SetText("Click1");
    ChosenByUser = "c:\\forms\\images\\go.bmp";
    PluginRelativePaths relativePaths;
    ASSERT_TRUE(relativePaths.Ready());
    // The face name is the one difference from the editor's font, and it is enough for the button
    // to get a font of its own.
    ChosenFont = editorFont;
    lstrcpyA(ChosenFont.lfFaceName, "Arial");
    std::string handler, noHandler;
    bool handlerOn = false, handlerOff = true, layoutBefore = true, layoutAfter = false;
    TElementBounds repaint;
    {
        DialogAnswer answer(IDOK, [&](TDialog& d) {
            auto& dialog = static_cast<TControlParamsDialog&>(d);
            handler = Shown(dialog.HandlerField);
            handlerOn = Enabled(d, cmControlHandler);
            layoutBefore = IsWindowEnabled(dialog.Layout->HWnd);
            // No event has this name, so the handler text and its button must change at once,
            // without leaving the field or pressing OK.
            dialog.EventField->SetText(ShortStr("Other"));
            noHandler = Shown(dialog.HandlerField);
            handlerOff = Enabled(d, cmControlHandler);
            // The picture comes first because the layout list is greyed while the button has none.
            // Item 1, chosen below, is the vertical layout.
            ClickBar(d, cmControlPicture);
            layoutAfter = IsWindowEnabled(dialog.Layout->HWnd);
            SendMessageA(dialog.Layout->HWnd, CB_SETCURSEL, 1, 0);
            dialog.TextField->SetText(ShortStr(Cp1251("Пуск")));
            ClickBar(d, cmControlFont);
        });
        ASSERT_TRUE(button.EditProperties(nullptr, repaint));
        EXPECT_EQ(answer.Title, Cp1251("Параметры кнопки"));
    }
    EXPECT_EQ(handler, Cp1251("[\"LIB\"].Нажатие"));
    EXPECT_TRUE(handlerOn);
    EXPECT_EQ(noHandler, Cp1251("<нет>"));
    EXPECT_FALSE(handlerOff);
    EXPECT_FALSE(layoutBefore);  // no picture yet
    EXPECT_TRUE(layoutAfter);
    EXPECT_EQ(button.Name.Text(), "B1");
    EXPECT_EQ(button.Text.Text(), Cp1251("Пуск"));
    EXPECT_EQ(button.EventName.Text(), "Other");
    // Pictures of four kinds, in the filter's name too.
    EXPECT_EQ(AskedFor.FilterName, Cp1251("Изображения (*.bmp;*.jpg;*.gif;*.ico)"));
    EXPECT_EQ(AskedFor.FilterMask, "*.bmp;*.jpg;*.gif;*.ico");
    EXPECT_EQ(button.PictureFile.Text(), "go.bmp");
    // Masked to the two bits in question, so other flags of the button do not matter. Both must be
    // set.
    EXPECT_EQ(button.Flags & (TButtonElement::kFlagPicture | TButtonElement::kFlagVertical),
              TButtonElement::kFlagPicture | TButtonElement::kFlagVertical);
    // An assertion that ends the test, because the next line reads through the font record.
    ASSERT_TRUE(button.Font.HasFont());
    EXPECT_STREQ(reinterpret_cast<const LOGFONTA*>(button.Font.FontRecord()->data())->lfFaceName, "Arial");
    EXPECT_EQ(repaint.X, 4);
    // The handler's button was looked at but not pressed, so no source may have been opened.
    EXPECT_TRUE(OpenedHandlers.empty());

    // The editor's own (bold) font chosen again, with what the font dialog
    // fills in besides: no font of its own. A picture name of blanks is no
    // picture. Cancel keeps all.
    ChosenFont = editorFont;
    ChosenFont.lfWeight = FW_BOLD;
    ChosenFont.lfWidth = 7;
    ChosenFont.lfQuality = ANTIALIASED_QUALITY;
    ChosenFont.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    {
        DialogAnswer answer(IDOK, [](TDialog& d) {
            static_cast<TControlParamsDialog&>(d).PictureField->SetText(ShortStr("   "));
            ClickBar(d, cmControlFont);
        });
        ASSERT_TRUE(button.EditProperties(nullptr, repaint));
    }
    // Choosing the editor's font again must remove the font stored by the first round, and the
    // flag for it checked next must go too.
    EXPECT_FALSE(button.Font.HasFont());
    EXPECT_EQ(button.Flags & TButtonElement::kFlagOwnFont, 0);
    EXPECT_EQ(button.Flags & TButtonElement::kFlagPicture, 0);
    // The blanks are not kept as a name: the stored text is empty, in line with the cleared
    // picture flag.
    EXPECT_EQ(button.PictureFile.Text(), "");
    {
        DialogAnswer answer(IDCANCEL, [](TDialog& d) {
            static_cast<TControlParamsDialog&>(d).TextField->SetText(ShortStr("x"));
        });
        EXPECT_FALSE(button.EditProperties(nullptr, repaint));
    }
    EXPECT_EQ(button.Text.Text(), Cp1251("Пуск"));
}

// The events button of a button's dialog offers the event names of the
// blank's buttons and check boxes, a typed name that is no event yet too,
// and starts on the typed name's event; a list it changed marks the blank
// modified even when the button's dialog is then cancelled.
TEST_F(ControlDialogs, TheEventsButtonOffersTheElementsEventNamesAndItsChangesMarkTheBlank)
{
    auto other = std::make_unique<TButtonElement>(&blank, 1, 1, 8, 1);
    other->EventName.SetText(Cp1251("Пуск"));
    auto box = std::make_unique<TCheckboxElement>(&blank, 1, 3, 8, 1);
    box->EventName.SetText(Cp1251("Флажок"));
    // From here on the blank owns both elements. The button edited below is not among them, so its
    // own name, Click1, is not expected in the offered list.
    blank.Elements.push_back(std::move(other));
    blank.Elements.push_back(std::move(box));
    TButtonElement button(&blank, 4, 2, 12, 1);
    button.EventName.SetText("Click1");
    blank.Modified = false;
    std::vector<std::string> offered;
    TElementBounds repaint;
    {
        DialogAnswer answer(IDCANCEL, [&](TDialog& d) {
            auto& dialog = static_cast<TControlParamsDialog&>(d);
            dialog.EventField->SetText(ShortStr("Typed"));
            // Three dialogs run inside one another: parameters, events and the single event. Each
            // answer must exist before the command that opens its dialog, since that command does
            // not return until the dialog is closed.
            DialogAnswer events(IDOK, [&](TDialog& e) {
                // A checked cast: if another kind of dialog came up, it would throw instead of
                // reading the wrong object.
                auto& eventsDialog = dynamic_cast<TEventsDialog&>(e);
                DialogAnswer add(IDOK, [&](TDialog& f) {
                    auto& edit = dynamic_cast<TEventEditDialog&>(f);
                    const int count = int(SendMessageA(edit.Name->HWnd, CB_GETCOUNT, 0, 0));
                    // The first three entries are enough for the comparison. The second condition
                    // keeps a shorter list from being read past its end.
                    for (int i = 0; i < 3 && i < count; ++i) {
                        char text[64] = {};
                        SendMessageA(edit.Name->HWnd, CB_GETLBTEXT, i, LPARAM(text));
                        offered.emplace_back(text);
                    }
                    SetWindowTextA(edit.Name->HWnd, "Typed");
                    edit.Library->SetText("LIB");
                    edit.Function->SetText("F");
                    edit.Relayout();
                });
                ExecuteCommand(eventsDialog.Table, cmNewRow, false);
            });
            ClickBar(d, cmControlEvents);
        });
        // The outer dialog is cancelled although the events dialog inside it was confirmed. The
        // two outcomes are checked separately below.
        EXPECT_FALSE(button.EditProperties(nullptr, repaint));
    }
    // The order belongs to the check: the check box's name comes before the button's, although the
    // button was added to the blank first, and the typed name comes last.
    EXPECT_EQ(offered, (std::vector<std::string>{Cp1251("Флажок"), Cp1251("Пуск"), "Typed"}));
    // Ends the test if the new event is missing, as the next line indexes it.
    ASSERT_EQ(blank.Events.size(), 2u);
    EXPECT_EQ(blank.Events[1]->Name, "Typed");
    EXPECT_TRUE(blank.Modified);
    // Cancel threw away the typed name in the button, while the event of that name stays in the
    // blank.
    EXPECT_EQ(button.EventName.Text(), "Click1");

    // A typed name of an event, in other letters and blanks: its row comes
    // first and is chosen; nothing changed leaves the blank as it was.
    blank.Modified = false;
    int startRow = -1;
    {
        DialogAnswer answer(IDOK, [&](TDialog& d) {
            static_cast<TControlParamsDialog&>(d).EventField->SetText(ShortStr(" TYPED"));
            // The row is read on entry, before anything is touched, so it shows where the events
            // dialog starts by itself.
            DialogAnswer events(IDOK, [&](TDialog& e) { startRow = dynamic_cast<TEventsDialog&>(e).Table->CurRow; });
            ClickBar(d, cmControlEvents);
        });
        EXPECT_TRUE(button.EditProperties(nullptr, repaint));
    }
    EXPECT_EQ(startRow, 1);
    // The name is stored in the event's own spelling: " TYPED" was entered and "Typed" is kept.
    EXPECT_EQ(button.EventName.Text(), "Typed");
    EXPECT_EQ(blank.Events.size(), 2u);
}

TEST_F(ControlDialogs, CheckboxDialogEditsVariableDeclarationAndOpensTheHandler)
{
    TCheckboxElement box(&blank, 3, 5, 10, 1);
    box.Variable.SetText("Flag");
    box.EventName.SetText("Click1");
    // The order of the cases matters, because each pass starts from what the one before stored.
    // Declaration 2 goes with the common flag, 1 with the local flag and 0 with neither.
    const struct {
        int declaration;
        std::uint8_t flags;
    } cases[] = {{2, TCheckboxElement::kFlagCommon}, {1, TCheckboxElement::kFlagLocal}, {0, 0}};
    TElementBounds repaint;
    for (const auto& c : cases) {
        int shown = -1;
        {
            DialogAnswer answer(IDOK, [&](TDialog& d) {
                auto& dialog = static_cast<TControlParamsDialog&>(d);
                // Read before the new item is selected, so it is the declaration the dialog took
                // from the element.
                shown = static_cast<int>(SendMessageA(dialog.Declaration->HWnd, CB_GETCURSEL, 0, 0));
                SendMessageA(dialog.Declaration->HWnd, CB_SETCURSEL, c.declaration, 0);
                dialog.NameField->SetText(ShortStr("Urgent"));
            });
            ASSERT_TRUE(box.EditProperties(nullptr, repaint));
            EXPECT_EQ(answer.Title, Cp1251("Параметры опции"));
        }
        EXPECT_EQ(box.Declaration(), c.declaration);
        // Both bits are compared together. Going from 2 to 1 must clear the common flag as well as
        // set the local one, and 0 must clear both.
        EXPECT_EQ(box.Flags & (TCheckboxElement::kFlagLocal | TCheckboxElement::kFlagCommon), c.flags);
        EXPECT_EQ(box.Variable.Text(), "Urgent");
        // The first pass has no predecessor to compare with. After it the dialog must show the
        // previous case: 2 on the second pass and 1 on the third.
        if (&c != &cases[0])
            EXPECT_EQ(shown, (&c)[-1].declaration);  // the dialog starts at the stored one
    }
    // The handler button confirms and opens the handler's source.
    {
        DialogAnswer answer(IDOK, [](TDialog& d) {
            static_cast<TControlParamsDialog&>(d).CommentField->SetText(ShortStr("note"));
            ClickBar(d, cmControlHandler);
        });
        ASSERT_TRUE(box.EditProperties(nullptr, repaint));
    }
    // The comment was typed just before the handler button was pressed. Finding it stored shows
    // that the button confirms the dialog and does not drop the edits.
    EXPECT_EQ(box.Comment.Text(), "note");
    // Comparing the whole list also proves that the source was opened once and not twice.
    EXPECT_EQ(OpenedHandlers, std::vector<std::string>{"LIB." + Cp1251("Нажатие")});
}

}  // namespace

namespace {

// Gives -1 when the list has no selection.
int Selection(TComboField* list) { return int(SendMessageA(list->HWnd, CB_GETCURSEL, 0, 0)); }
// Setting the selection this way sends no change notification, so the dialog has to read the list
// itself on OK.
void SelectItem(TComboField* list, int item) { SendMessageA(list->HWnd, CB_SETCURSEL, WPARAM(item), 0); }

// The chart's parameters come up in the dialog; on OK the element takes
// them back: a cleared name keeps the old one, "Каравай" is gallery 5, the
// eight boxes set their style bits and leave the others alone, and the
// titles button edits all four titles, the main one through the field.
// Cancel changes nothing.
TEST_F(ElementDialogs, ChartDialogsEditTheChartAndItsTitles)
{
    CountingOwner owner;
    TChartElement element(&owner, 3, 4, 15, 7);
    // The checks after the dialog read through this reference, so the element must take the edits
    // into the same chart object and not replace it.
    TChartVariable& chart = *element.Chart;
    SetChartVarName(chart, "G");
    element.SetDeclaration(2);
    SetChartTitle(chart, Cp1251("Продажи"), kChartTitleMain);
    SetChartTitle(chart, "B", kChartTitleBottom);
    chart.Gallery = 2;
    chart.PointType = 3;
    SetChartDecimals(chart, 4);
    // 0x40 is a style bit that none of the dialog's boxes stands for. It is set here so that its
    // survival can be checked after the edit.
    chart.Style = kChartStyle3D | kChartStyleLegend | 0x40;
    SetChartGridFlags(chart, false, true);

    // Inside this test the name hides the function Shown above. The numbers start at -1, which
    // none of the expected values equals.
    struct Shown {
        std::string variable, title, decimals, titlesMain, titlesBottom, titlesLeft;
        int declare = -1, gallery = -1, pointType = -1, styles = -1, grid = -1;
    } shown;
    std::vector<std::string> galleries;
    std::string titlesCaption;
    TElementBounds repaint;
    {
        DialogAnswer answer(IDOK, [&](TDialog& d) {
            // The picture is taken before the fields are touched, so it shows the dialog as it
            // opened.
            SaveDialogPictureIfAsked(d.HWnd, "chart-params.bmp");
            auto& dialog = static_cast<TChartParamsDialog&>(d);
            shown.variable = dialog.Variable->GetText().Str();
            shown.declare = Selection(dialog.Declare);
            shown.title = dialog.Title->GetText().Str();
            shown.gallery = Selection(dialog.Gallery);
            shown.pointType = Selection(dialog.PointType);
            shown.decimals = dialog.Decimals->GetText().Str();
            shown.styles = dialog.Styles->GetData();
            shown.grid = dialog.Grid->GetData();
            const int count = int(SendMessageA(dialog.Gallery->HWnd, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                char text[64] = {};
                SendMessageA(dialog.Gallery->HWnd, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
                galleries.emplace_back(text);
            }
            dialog.Variable->SetText(ShortStr(""));
            SelectItem(dialog.Declare, 1);
            SelectItem(dialog.Gallery, 4);
            SelectItem(dialog.PointType, 6);
            dialog.Decimals->SetValue(7);
            // This word has its own numbering, different from that of the chart's Style. Its 0x40
            // is the "together" box, whereas 0x40 in Style has no box, which is why the dialog
            // first shows 0x81 without it.
            dialog.Styles->SetData(0x04 | 0x40);   // from zero, together
            dialog.Grid->SetData(1);
            // The field is changed before the titles dialog is opened, so that dialog must take
            // the main title from the field and not from the chart, which still has the old one.
            dialog.Title->SetText(ShortStr("Main"));
            DialogAnswer titles(IDOK, [&](TDialog& t) {
                SaveDialogPictureIfAsked(t.HWnd, "chart-titles.bmp");
                auto& titlesDialog = static_cast<TChartTitlesDialog&>(t);
                shown.titlesMain = titlesDialog.Titles[0]->GetText().Str();
                shown.titlesBottom = titlesDialog.Titles[1]->GetText().Str();
                shown.titlesLeft = titlesDialog.Titles[2]->GetText().Str();
                // Titles 0 and 2 are changed and title 1 is left alone, so the bottom title must
                // come through both dialogs as "B".
                titlesDialog.Titles[0]->SetText(ShortStr(Cp1251("Итоги")));
                titlesDialog.Titles[2]->SetText(ShortStr(Cp1251("Рубли")));
            });
            // The button's notification, not a click: a click moves the focus,
            // which does nothing while the dialog is still being activated.
            TDialogButton* titlesButton = d.BarButtonWithCommand(TChartParamsDialog::kCmTitles);
            // Inside the callback a failed assertion leaves just the callback. The dialog is still
            // answered and the rest of the test goes on.
            ASSERT_NE(titlesButton, nullptr);
            SendMessageA(d.HWnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(titlesButton->HWnd), BN_CLICKED),
                         LPARAM(titlesButton->HWnd));
            // Copied out here because the answer object ends with the callback.
            titlesCaption = titles.Title;
        });
        ASSERT_TRUE(element.EditProperties(nullptr, repaint));
        EXPECT_EQ(answer.Title, Cp1251("Параметры графика"));
        EXPECT_EQ(answer.HelpContext, 4103);
    }
    EXPECT_EQ(titlesCaption, Cp1251("Заголовки графика"));
    EXPECT_EQ(shown.variable, "G");
    EXPECT_EQ(shown.title, Cp1251("Продажи"));
    // Galleries count from 1 and list items from 0, so gallery 2 shows as item 1 and item 4 is
    // stored as 5. In the grid word 1 is the vertical and 2 the horizontal grid, so the horizontal
    // grid alone gives 2.
    EXPECT_EQ((std::vector<int>{shown.declare, shown.gallery, shown.pointType, shown.styles, shown.grid}),
              (std::vector<int>{2, 1, 3, 0x81, 2}));
    EXPECT_EQ(shown.decimals, "4");
    EXPECT_EQ(galleries, (std::vector<std::string>{Cp1251("Линия"), Cp1251("Полоса"), Cp1251("Сплайн"),
                                                   Cp1251("Отметина"), Cp1251("Каравай"), Cp1251("Область")}));
    // The titles dialog starts from the main title as the field held it.
    EXPECT_EQ(shown.titlesMain, "Main");
    EXPECT_EQ(shown.titlesBottom, "B");
    EXPECT_EQ(shown.titlesLeft, "");

    EXPECT_EQ(ChartElementVariable(&element), "G");
    EXPECT_EQ(element.Declaration(), 1);
    EXPECT_EQ(chart.Gallery, 5);
    EXPECT_EQ(chart.PointType, 6);
    EXPECT_EQ(ChartDecimals(chart), 7);
    EXPECT_EQ(chart.Style, kChartStyleFromZero | kChartStyleTogether | 0x40);
    // Both start opposite to the expected values, so the call has to write them for the checks to
    // pass.
    bool vertical = false, horizontal = true;
    ChartGridFlags(chart, vertical, horizontal);
    EXPECT_TRUE(vertical);
    EXPECT_FALSE(horizontal);
    // The main title went from the chart's own text to "Main" in the field and then to this one in
    // the titles dialog. The last edit wins.
    EXPECT_EQ(ChartTitle(chart, kChartTitleMain), Cp1251("Итоги"));
    EXPECT_EQ(ChartTitle(chart, kChartTitleBottom), "B");
    EXPECT_EQ(ChartTitle(chart, kChartTitleLeft), Cp1251("Рубли"));
    EXPECT_EQ(ChartTitle(chart, kChartTitleRight), "");
    EXPECT_EQ((std::vector<int>{repaint.X, repaint.Y, repaint.Width, repaint.Height}),
              (std::vector<int>{3, 4, 15, 7}));
    // Two dialogs were confirmed, but confirming the inner one does not report a change of its
    // own: the owner is told once.
    EXPECT_EQ(owner.Modified, 1);

    {
        DialogAnswer answer(IDCANCEL, [&](TDialog& d) {
            auto& dialog = static_cast<TChartParamsDialog&>(d);
            dialog.Variable->SetText(ShortStr("H"));
            SelectItem(dialog.Gallery, 0);
        });
        EXPECT_FALSE(element.EditProperties(nullptr, repaint));
    }
    EXPECT_EQ(ChartElementVariable(&element), "G");
    EXPECT_EQ(chart.Gallery, 5);
    EXPECT_EQ(owner.Modified, 1);
}

}  // namespace
