// The blank editor, its formulae window, a filled blank and the library
// editor put their own commands into the Edit popup of the real main menu
// while they have the focus and take them out when they lose it; a filled
// blank's actions run the blank view's macros and its "Редактировать"
// opens the blank editor.
#include "accounting/user_table.h"
#include "blanks/editor/blank_editor_frame.h"
#include "blanks/editor/blank_editor_openers.h"
#include "blanks/editor/formulae_window.h"
#include "blanks/viewer/viewing_machine.h"
#include "editors/lib_editor.h"
#include "editors/text_doc_kinds.h"
#include "editors/adv_edit_frame.h"
#include "editors/source_opening.h"
#include "editors/typical_ops_opening.h"
#include "window_menu_sets_fixture.h"

using namespace window_menu_sets;

TEST_F(WindowMenuSets, TheBlankEditorItsFormulaeAndTheFilledBlankShowTheirSets) {
  TBlankEditorFrame* frame = OpenBlankEditorWindow(blank);
  ASSERT_NE(frame, nullptr);
  TBlankEditor* editor = frame->BlankEditor();
  const std::vector<std::string> blankItems{"-",
                                            Item(1001, A("Параметры бланка\tCtrl+F5")),
                                            Item(1005, A("Формульный раздел\tF5")),
                                            Item(45008, A("Разметка страницы")),
                                            Item(14614, A("Шрифт бланка")),
                                            Item(1018, A("События бланка")),
                                            Item(1024, Locale(15325, "F6")),
                                            "-",
                                            Item(1009, A("Параметры компилятора...")),
                                            Item(1012, A("Компилировать\tCtrl+F9")),
                                            Item(1022, Locale(15319)),
                                            "-",
                                            Item(1020, Locale(15267, "Ctrl+Shift+E")),
                                            "-",
                                            Item(47450, "Blank\tF11")};
  EXPECT_EQ(ItemsWhileFocused(editor->HWnd), blankItems);
  SaveEditPopupPictureIfAsked(editor->HWnd, "blank_editor_edit_popup.bmp");
  // Its Events item opens the blank's events dialog.
  EXPECT_EQ(DialogOfCommand(editor->HWnd, 1018, "blank_events_dialog.bmp"), LoadResString(10408).Str());
  // Without the compiler the compile items are greyed; a read-only blank
  // greys what would change it.
  SetFocus(editor->HWnd);
  for (UINT greyed : {1012u, 1022u}) EXPECT_TRUE(Greyed(edit, greyed)) << greyed;
  for (UINT enabled : {1001u, 1018u, 1009u}) EXPECT_FALSE(Greyed(edit, enabled)) << enabled;
  SetFocus(nullptr);
  editor->ReadOnly = true;
  SetFocus(editor->HWnd);
  for (UINT greyed : {1001u, 45008u, 14614u, 1018u, 1009u}) EXPECT_TRUE(Greyed(edit, greyed)) << greyed;
  SetFocus(nullptr);
  editor->ReadOnly = false;

  // The formulae window: its set with the editor option bits, the blank's
  // actions and then the source-text ones.
  SendMessageA(editor->HWnd, WM_COMMAND, 1005, 0);
  auto* formulae = dynamic_cast<TBlankFormulae*>(WindowObjectFromHandle(GetFocus()));
  ASSERT_NE(formulae, nullptr);
  TMenuSetState state;  // no compiler
  for (uint16_t bits : {0, 1, 2, 4, 8, 16, 0x1F}) {
    ShellSettings.ProgramOptions.EditorOptions = bits;
    const std::vector<std::string> expected = ItemsOfSet(kSetFormulae, state, 4);
    EXPECT_EQ(ItemsWhileFocused(formulae->HWnd, 4), expected) << "bits " << bits;
    ASSERT_GE(expected.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(expected.end() - 4, expected.end()),
              (std::vector<std::string>{"-", Item(47450, "Blank\tF11"), "-", Item(47501, "Source\tF12")}));
  }
  ShellSettings.ProgramOptions.EditorOptions = 0;
  SetFocus(formulae->HWnd);
  EXPECT_TRUE(Greyed(edit, 1012)) << "the blank has no compiler";
  // The keys of both kinds of actions run their macros: the blank's with
  // its file, section and title, the source text's with the caret place.
  // (Each run's report replaces the one before in the message window.)
  const std::pair<WPARAM, const char*> keys[] = {{VK_F11, "BMACRO(\"DEMO"}, {VK_F12, "SMACRO(\""}};
  for (const auto& [key, call] : keys) {
    Boxes.clear();
    SendMessageA(formulae->HWnd, WM_KEYDOWN, key, 0);
    DrainMessages();
    EXPECT_TRUE(BoxNamed(call)) << (Boxes.empty() ? "" : Boxes.back());
  }
  SetFocus(nullptr);
  Close(GetParent(formulae->HWnd));
  Close(frame->HWnd);

  // A filled blank: "Редактировать" only for a user with the right 4, and
  // the blank view's actions.
  TViewFrame* view = OpenBlankForFilling(blank);
  ASSERT_NE(view, nullptr);
  TViewingMachine* viewer = view->Viewer();
  ASSERT_NE(UsersTable, nullptr);
  ASSERT_NE(UsersTable->CurrentUser, nullptr);
  for (bool right : {false, true}) {
    UsersTable->CurrentUser->UserFlags = right ? 4 : 0;
    EXPECT_EQ(ItemsWhileFocused(viewer->HWnd),
              (std::vector<std::string>{Item(1011, A("Редактировать")), "-", Item(47450, "View")}));
    SetFocus(viewer->HWnd);
    EXPECT_EQ(Greyed(edit, 1011), !right);
    SetFocus(nullptr);
  }
  SaveEditPopupPictureIfAsked(viewer->HWnd, "filled_blank_edit_popup.bmp");
  SendMessageA(viewer->HWnd, WM_COMMAND, 47450, 0);
  EXPECT_TRUE(BoxNamed("VMACRO(\"DEMO")) << (Boxes.empty() ? "" : Boxes.back());
  SendMessageA(viewer->HWnd, WM_COMMAND, 1011, 0);
  DrainMessages();
  TBlankEditorFrame* opened = FindBlankEditorOf(blank);
  ASSERT_NE(opened, nullptr);
  EXPECT_TRUE(IsWindowVisible(opened->HWnd));
  EXPECT_EQ(HWND(SendMessageA(GetParent(opened->HWnd), WM_MDIGETACTIVE, 0, 0)), opened->HWnd);
  EXPECT_EQ(dynamic_cast<TViewFrame*>(opened), nullptr) << "the filled blank itself";
  RedrawWindow(MainWindowHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE);
  if (const char* pictures = std::getenv("LV_SCREENSHOT_DIR"); pictures && *pictures)
    SaveWindowPicture(MainWindowHandle(), std::string(pictures) + "\\blank_editor_from_filled_blank.bmp");
  Close(opened->HWnd);
  Close(view->HWnd);
}

namespace {

// The editors' sets written out by hand, for the option words 0 (every
// group at the top level, the positions shown) and 0x1F (every group in
// the submenu "Дополнительно", no positions).
using TItems = std::vector<std::string>;

TItems Joined(std::initializer_list<TItems> parts) {
  TItems all;
  for (const TItems& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The Edit popup less what the editors take out: the separator, Edit,
// Insert and Delete behind Paste (the log view: Edit and Insert).
TItems EditPopupOfEditors(bool logView) {
  TItems head{Item(24320, A("Вырезать\tShift+Del")), Item(24321, A("Копировать\tCtrl+Ins")),
              Item(24322, A("Вставить\tShift+Ins")), "-"};
  if (logView) head.insert(head.end(), {Item(24323, A("Удалить\tF8")), "-"});
  return Joined({head,
                 {Item(24326, A("Найти...\tCtrl+F")), Item(172, A("Найти в файлах...\tCtrl+Shift+F")),
                  Item(24327, A("Заменить...\tCtrl+H")), "-", Item(170, A("Выделить всё")), "-",
                  Item(50011, A("Обновить данные\tF9"))}});
}

const TItems kUndoItems{Item(24325, A("Отменить\tCtrl+Z")), Item(171, A("Повторить\tCtrl+Shift+Z")), "-"};
const TItems kUndoHistory{Item(3543, A("История изменений")), "-"};
std::string Compile() { return Item(1012, A("Компилировать\tCtrl+F9")); }
std::string CompileLibrary() { return Item(1012, A("Компилировать библиотеку\tCtrl+F9")); }
std::string CompileAndRun() { return Item(1017, A("Компилировать и выполнить")); }
std::string TableOfContents() { return Item(1013, A("Оглавление\tCtrl+I")); }
std::string OpenUnderCursor() { return Item(1016, A("Открыть файл под курсором\tCtrl+O")); }
std::string Definition() { return Item(1019, A("Перейти к определению\tCtrl+D")); }
std::string References() { return Item(1027, A("Найти ссылки\tCtrl+Shift+D")); }
std::string GoToLine() { return Item(1023, A("Перейти к строке\tCtrl+E")); }
std::string ShowInExplorer() { return Item(1020, A("Показать файл в проводнике\tCtrl+Shift+E")); }
std::string CheckSyntax() { return Item(1022, A("Проверить синтаксис")); }
std::string CheckLibrary() { return Item(1025, A("Проверить процедуры библиотеки")); }
std::string CompilerOptions() { return Item(1009, A("Параметры компилятора...")); }
std::string MoreSubmenu() { return "> " + A("Дополнительно"); }
std::string PositionsSubmenu() { return "> " + A("Позиции"); }
const TItems kSourceActions{"-", Item(47501, "Source\tF12")};

struct TSetByHand {
  TItems Top, End, More;  // More: the submenu "Дополнительно"
};

// Set 5 (typical operations, source texts), 6 (libraries), 7 (the log),
// 8 (a library with its compile state) and 9 (a blank's formulae).
TSetByHand SetByHand(int set, uint16_t bits, bool undo) {
  const TItems top = undo ? kUndoItems : TItems{};
  const TItems history = undo ? kUndoHistory : TItems{};
  const bool all = bits == 0x1F;
  const TItems tail{"-", MoreSubmenu()};
  const TItems positions = all ? TItems{} : TItems{"-", PositionsSubmenu()};
  switch (set) {
    case kSetSourceEditor:
    case kSetLibraryEditor: {
      const bool library = set == kSetLibraryEditor;
      const TItems compile = library ? TItems{CompileLibrary()} : TItems{Compile(), CompileAndRun()};
      const TItems group{TableOfContents(), OpenUnderCursor(), Definition(), References()};
      if (!all)
        return {top, Joined({{"-"}, compile, {"-"}, group, tail, positions, kSourceActions}),
                Joined({history, library ? TItems{CheckLibrary()} : TItems{CheckSyntax()},
                        {"-", ShowInExplorer(), "-", GoToLine()}})};
      return {top, Joined({tail, kSourceActions}),
              Joined({history, library ? TItems{CheckLibrary(), "-"} : TItems{}, compile,
                      library ? TItems{} : TItems{CheckSyntax()},
                      {"-", ShowInExplorer(), "-", TableOfContents(), OpenUnderCursor(), GoToLine(), Definition(), References()}})};
    }
    case kSetLogView:
      if (!all)
        return {top, Joined({{"-", OpenUnderCursor(), Definition()}, tail, positions}),
                Joined({history, {ShowInExplorer(), "-", GoToLine()}})};
      return {top, tail, Joined({history, {ShowInExplorer(), "-", OpenUnderCursor(), GoToLine(), Definition()}})};
    case kSetLibraryCompileEditor:
    case kSetFormulae: {
      const TItems extra = set == kSetLibraryCompileEditor ? TItems{CheckLibrary(), "-"} : TItems{};
      const TItems actions =
          set == kSetFormulae ? Joined({{"-", Item(47450, "Blank\tF11")}, kSourceActions}) : kSourceActions;
      if (!all)
        return {top, Joined({{"-", Compile(), "-", OpenUnderCursor(), Definition(), References()}, tail, positions, actions}),
                Joined({history, extra, {CompilerOptions(), CheckSyntax(), "-", ShowInExplorer(), "-", GoToLine()}})};
      return {top, Joined({tail, actions}),
              Joined({history, extra,
                      {CompilerOptions(), Compile(), CheckSyntax(), "-", ShowInExplorer(), "-", OpenUnderCursor(),
                       GoToLine(), Definition(), References()}})};
    }
    default:  // the text editor: the undo items alone
      return {top, {}, {}};
  }
}

}  // namespace

void WindowMenuSets::ExpectTheSetByHand(HWND window, int set, bool undo) {
  for (uint16_t bits : {0, 0x1F}) {
    ShellSettings.ProgramOptions.EditorOptions = bits;
    const TSetByHand expected = SetByHand(set, bits, undo);
    EXPECT_EQ(PopupWhileFocused(window), Joined({expected.Top, EditPopupOfEditors(set == kSetLogView), expected.End}))
        << "set " << set << " bits " << bits;
    EXPECT_EQ(SubmenuWhileFocused(window, A("Дополнительно")), expected.More) << "set " << set << " bits " << bits;
  }
}

TEST_F(WindowMenuSets, TheLibraryEditorShowsItsSetAsTheEditorOptionBitsPlaceIt) {
  // A library (set 6), a source program (set 8, its compile items on) and
  // typical operations (set 5).
  TMenuSetState compiles;
  compiles.CompileEnabled = true;
  struct Case {
    int set;
    std::function<bool()> open;
  } const cases[] = {
      {kSetLibraryEditor, [&] { return OpenInLibraryEditor(library, "", false, nullptr); }},
      {kSetLibraryCompileEditor, [&] { return OpenInLibraryEditor(source, "", true, nullptr); }},
      {kSetSourceEditor, [&] { return OpenTypicalOpsWindowAtLine(operations, 0); }},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.open()) << "set " << c.set;
    auto* editor = dynamic_cast<TLibEditor*>(WindowObjectFromHandle(GetFocus()));
    ASSERT_NE(editor, nullptr) << "set " << c.set;
    for (uint16_t bits : {0, 1, 2, 4, 8, 16, 0x1F}) {
      ShellSettings.ProgramOptions.EditorOptions = bits;
      EXPECT_EQ(ItemsWhileFocused(editor->HWnd, 4), ItemsOfSet(c.set, compiles, 4)) << "set " << c.set << " bits " << bits;
    }
    ExpectTheSetByHand(editor->HWnd, c.set, false);
    ShellSettings.ProgramOptions.EditorOptions = 0;
    Close(GetParent(editor->HWnd));
  }
}

// The outside editor's windows: a text file (set 4), typical operations (5),
// a source program (8),
// a library (6), a log (7) and a blank's formulae (9), each with its set
// while its control has the focus.
TEST_F(WindowMenuSets, TheOutsideEditorsWindowsShowTheirSetsWithTheFocus) {
  ShellSettings.ProgramOptions.OptionFlags &= uint16_t(~kOptionOwnTextEditor);
  const std::string text = folder + "\\NOTES.TXT", log = folder + "\\RUN.LOG";
  WriteText(text, "notes\r\n");
  WriteText(log, "line\r\n");
  TBlankEditorFrame* blankFrame = nullptr;
  struct Case {
    int set;
    std::function<bool()> open;
  } const cases[] = {
      {kSetTextEditor, [&] { return OpenFileInEditorFrame(std::make_unique<TTextFileKind>(false, 0), text, nullptr); }},
      {kSetLibraryCompileEditor, [&] { return OpenTextFileEditor(source, "", true, nullptr); }},
      {kSetLibraryEditor, [&] { return OpenTextFileEditor(library, "", false, nullptr); }},
      {kSetSourceEditor, [&] { return OpenTypicalOpsWindowAtLine(operations, 0); }},
      {kSetLogView, [&] { return OpenLogFile(log, false, nullptr); }},
      {kSetFormulae,
       [&] {
         blankFrame = OpenBlankEditorWindow(blank);
         return blankFrame && SendMessageA(blankFrame->BlankEditor()->HWnd, WM_COMMAND, 1005, 0) >= 0;
       }},
  };
  TMenuSetState state;  // what the outside editor's windows tell their sets
  state.UndoItems = true;
  for (const Case& c : cases) {
    ASSERT_TRUE(c.open()) << "set " << c.set;
    DrainMessages();
    const HWND control = GetFocus();
    ASSERT_NE(control, nullptr) << "set " << c.set;
    const size_t takenOut = c.set == kSetLogView ? 2 : 4;
    // The formulae's compile items follow the blank, which has no compiler.
    state.CompileEnabled = c.set != kSetFormulae;
    for (uint16_t bits : {0, 2, 0x1F}) {
      ShellSettings.ProgramOptions.EditorOptions = bits;
      EXPECT_EQ(ItemsWhileFocused(control, takenOut), ItemsOfSet(c.set, state, takenOut))
          << "set " << c.set << " bits " << bits;
    }
    ExpectTheSetByHand(control, c.set, true);
    ShellSettings.ProgramOptions.EditorOptions = 0;
    if (c.set != kSetTextEditor && c.set != kSetLogView) {  // the sets with a compile item
      SetFocus(control);
      EXPECT_EQ(Greyed(edit, 1012), !state.CompileEnabled) << "set " << c.set;
      SetFocus(nullptr);
    }
    HWND frame = control;
    while (GetParent(frame) != nullptr && !(GetWindowLongA(frame, GWL_EXSTYLE) & WS_EX_MDICHILD)) frame = GetParent(frame);
    Close(frame);
  }
  if (blankFrame != nullptr) Close(blankFrame->HWnd);
}
