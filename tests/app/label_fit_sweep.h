// The label-fit sweep: every modal dialog that the running program opens
// while its steps run is caught as it is activated, each label measured in
// the dialog's font against its control, and the dialog cancelled; behind
// each dialog's pickers, the dialogs they open, up to three deep.
#pragma once

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <functional>
#include <initializer_list>
#include <set>

#include "accounting/export_options_dialog.h"
#include "accounting/filter_preset_chooser.h"
#include "app/script_programs.h"
#include "blanks/batch/batch_run.h"
#include "blanks/dialogs/chart_dialogs.h"
#include "blanks/dialogs/control_element_dialogs.h"
#include "blanks/dialogs/export_option_dialogs.h"
#include "blanks/dialogs/section_name_dialog.h"
#include "blanks/editor/blank_editor.h"
#include "blanks/editor/blank_editor_frame.h"
#include "blanks/editor/blank_editor_openers.h"
#include "blanks/elements/element_factory.h"
#include "blanks/model/field_element.h"
#include "blanks/viewer/field_element_view.h"
#include "blanks/viewer/viewing_machine.h"
#include "core/std_fonts.h"
#include "reports/journal_view.h"
#include "reports/postings_view.h"
#include "reports/transaction_dialog.h"
#include "tests/ui/dialog_steps.h"
#include "tests/ui/label_fit.h"
#include "ui/field_buttons.h"
#include "ui/value_fields.h"
#include "window_menu_sets_fixture.h"

using namespace window_menu_sets;

namespace {

// Commands left out, each with its reason.
const std::set<uint16_t> kNotRun = {
    24341,                                      // ends the program
    181, 182, 183,                              // backup and restore of the books
    190, 191, 198,                              // reopen or reload the books
    192,                                        // rebuilds the database files
    12104,                                      // transfers the books elsewhere
    13599, 13600, 13601, 13602, 13610, 13611,   // compile runs: progress, no dialog of their own
    13612, 13617,                               //
    12480,                                      // the outside calculator program
    50011,                                      // re-initialises the program
    50015, 50016, 50017, 50018, 50020, 50022,   // outside programs: legal reference, office, XML runner
    50023,                                      //
    24335, 24336, 24337, 24338, 24339, 24340,   // window arrangement
    172,                                        // the plug-in's file search, a window of its own
};

// Commands of document windows left out: they change or drop rows, start
// Explorer on the document's file, or compile (a run whose progress window
// the sweep would cancel).
const std::set<uint16_t> kNotRunInWindows = {24320, 24322, 24323, 24324, 24325, 171, 1020, 1012, 1017, 1022};

// The recent-file items reopen what earlier runs left in the user's lists;
// the documents they open are reached otherwise.
bool RecentFileItem(uint16_t command) {
  return (command >= 21500 && command <= 21509) || (command >= 21600 && command <= 21629);
}

struct Catcher {
  static inline std::vector<std::string> Cut;
  static inline std::set<std::string> Measured;  // titles of the dialogs measured
  // A dialog is measured once by its title, or, where one title serves
  // several dialogs (a script's module name), once each window.
  static inline bool EachWindow = false;
  static inline std::set<std::string> Done;
  static inline std::string Font;
  static inline std::string Command;
  // Deeper: a dialog with pickers (the buttons beside account, date and
  // file fields, the loading and saving of a filter preset, a chart's
  // titles, a control's events, a transaction's posting) stays open
  // while each is pressed in turn, from a timer inside its modal loop; the
  // dialog a picker opens is measured, its own pickers pressed in turn (up
  // to kDepth dialogs open), and cancelled, then the dialog itself.
  static inline bool Deeper = false;
  static constexpr size_t kDepth = 3;
  struct TPress {  // a message posted to press a picker
    HWND Target;
    UINT Message;
    WPARAM WParam;
    LPARAM LParam;
  };
  struct TOpen {  // a dialog whose pickers are being pressed
    HWND Window;
    std::vector<TPress> Pickers;
  };
  static inline std::vector<TOpen> Open;
  static inline UINT_PTR Timer = 0;
  static inline std::set<std::string> Expanded;  // a dialog's pickers are pressed once
  static inline std::set<std::string> Types;     // the classes of the dialogs measured
  // Pickers a sweep of its own adds: a command of a dialog's list, or a
  // button of the dialog that opens another.
  static inline std::function<void(TDialog&, std::vector<TPress>&)> MorePickers;

  static std::string TypeName(const TDialog& dialog) {
    const char* mangled = typeid(dialog).name();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                      &std::free);
    return status == 0 && plain ? plain.get() : mangled;
  }

  // Names the step whose dialogs follow (a cut label names it).
  static void Step(const std::string& what) {
    Command = what;
    std::printf("%s\n", what.c_str());
    std::fflush(stdout);
  }

  static TPress Click(HWND parent, HWND button) {
    return {parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), LPARAM(button)};
  }
  static TPress Send(HWND window, uint16_t command) { return {window, WM_COMMAND, command, 0}; }
  // The dialog's bar button of the command, when it has one (pressed
  // only if it is enabled by then).
  static void BarButton(TDialog& dialog, uint16_t command, std::vector<TPress>& pickers) {
    if (TDialogButton* button = dialog.BarButtonWithCommand(command); button && button->HWnd)
      pickers.push_back(Click(dialog.HWnd, button->HWnd));
  }
  // The button beside a field (a number field's opens the calculator
  // program instead), in the dialog and the pages inside it.
  static void FieldPickers(HWND parent, std::vector<TPress>& pickers) {
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if (!(GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE)) continue;
      if (label_fit::ClassOf(child) == "#32770") {
        FieldPickers(child, pickers);
        continue;
      }
      auto* host = dynamic_cast<TButtonHost*>(WindowObjectFromHandle(child));
      if (host && host->Button && host->Button->HWnd && host->Owner && !dynamic_cast<TNumberField*>(host->Owner))
        pickers.push_back(Click(child, host->Button->HWnd));
    }
  }
  static std::vector<TPress> PickersOf(TDialog& dialog) {
    std::vector<TPress> pickers;
    FieldPickers(dialog.HWnd, pickers);
    // The bar's buttons that open a dialog of their own.
    std::vector<uint16_t> commands = {kCommandPresetLoad, kCommandPresetSave};
    if (dynamic_cast<TChartParamsDialog*>(&dialog)) commands.push_back(TChartParamsDialog::kCmTitles);
    if (dynamic_cast<TControlParamsDialog*>(&dialog)) commands.push_back(cmControlEvents);
    for (uint16_t command : commands) BarButton(dialog, command, pickers);
    // A transaction's posting in its dialog (F4 in its postings).
    if (auto* transaction = dynamic_cast<TTransactionDialogLink*>(&dialog);
        transaction && transaction->Postings && transaction->Postings->HWnd && !transaction->ReadOnly)
      pickers.push_back(Send(transaction->Postings->HWnd, cmJournalEditDialog));
    if (MorePickers) MorePickers(dialog, pickers);
    return pickers;
  }
  static bool IsOpen(HWND window) {
    return std::any_of(Open.begin(), Open.end(), [&](const TOpen& open) { return open.Window == window; });
  }
  static void StopPressing() {
    if (Timer) KillTimer(nullptr, Timer);
    Timer = 0;
    Open.clear();
  }
  static void CALLBACK PressNext(HWND, UINT, UINT_PTR, DWORD) {
    while (!Open.empty() && !IsWindow(Open.back().Window)) Open.pop_back();
    if (Open.empty()) {
      StopPressing();
      return;
    }
    TOpen& top = Open.back();
    if (GetActiveWindow() != top.Window) return;  // a picker's dialog is still open
    if (top.Pickers.empty()) {
      PostMessageA(top.Window, WM_COMMAND, IDCANCEL, 0);
      Open.pop_back();
      if (Open.empty()) StopPressing();
      return;
    }
    const TPress press = top.Pickers.front();
    top.Pickers.erase(top.Pickers.begin());
    if (IsWindow(press.Target) && IsWindowEnabled(press.Target))
      PostMessageA(press.Target, press.Message, press.WParam, press.LParam);
  }

  static LRESULT CALLBACK OnActivate(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
      HWND window = reinterpret_cast<HWND>(wParam);
      // Dialogs in document windows are documents, not modal questions.
      if (label_fit::ClassOf(window) == "#32770" && !(GetWindowLongA(window, GWL_STYLE) & WS_CHILD)) {
        char title[256] = {};
        GetWindowTextA(window, title, sizeof title);
        auto* dialog = dynamic_cast<TDialog*>(WindowObjectFromHandle(window));
        const std::string key = EachWindow ? std::string(title) + "@" + std::to_string(uintptr_t(window)) : title;
        if (dialog) {
          Measured.insert(title);
          Types.insert(TypeName(*dialog));
        }
        if (dialog && Done.insert(key).second)
          for (const std::string& label : label_fit::CutLabels(window))
            Cut.push_back(Font + "command " + Command + (Open.empty() ? "" : ", a picker's") +
                          ", dialog \"" + title + "\": " + label);
        // A dialog that runs as a window of its own stays, as documents do.
        if (dialog && !dialog->IsModal) return CallNextHookEx(nullptr, code, wParam, lParam);
        // Back from a picker, or the dialog whose pickers are to be pressed.
        if (Deeper && IsOpen(window)) return CallNextHookEx(nullptr, code, wParam, lParam);
        if (Deeper && dialog && Open.size() < kDepth && Expanded.insert(key).second) {
          std::vector<TPress> pickers = PickersOf(*dialog);
          if (!pickers.empty()) {
            Open.push_back({window, std::move(pickers)});
            if (!Timer) Timer = SetTimer(nullptr, 0, 50, &PressNext);
            return CallNextHookEx(nullptr, code, wParam, lParam);
          }
        }
        // A window that only informs has OK alone, and Cancel does not end it.
        TDialogButton* ok = dialog ? dialog->BarButtonWithCommand(IDOK) : nullptr;
        if (ok && ok->HWnd && !dialog->BarButtonWithCommand(IDCANCEL))
          PostMessageA(ok->HWnd, BM_CLICK, 0, 0);
        PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
      }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
};

int WINAPI Refuse(HWND, LPCSTR text, LPCSTR, UINT) {
  Boxes.push_back(text ? text : "");
  return IDCANCEL;
}

// Every enabled command of the menu and its popups, with its text.
void CollectCommands(HWND main, HMENU menu, std::vector<std::pair<uint16_t, std::string>>& commands) {
  SendMessageA(main, WM_INITMENUPOPUP, WPARAM(menu), 0);
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      CollectCommands(main, sub, commands);
      continue;
    }
    if (IsSeparatorItem(menu, i)) continue;
    const UINT id = GetMenuItemID(menu, i);
    if (id == UINT(-1) || (GetMenuState(menu, i, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED))) continue;
    commands.emplace_back(uint16_t(id), Plain(MenuItemText(menu, i)));
  }
}

// Windows of their own a command left open (previews, viewers, panes, the
// message window) close, so that the focus goes back to the main window.
BOOL CALLBACK CloseOwnWindow(HWND window, LPARAM main) {
  if (HWND(main) == window || !IsWindowVisible(window) || (GetWindowLongA(window, GWL_STYLE) & WS_CHILD))
    return TRUE;
  auto* dialog = dynamic_cast<TDialog*>(WindowObjectFromHandle(window));
  if (dialog && !dialog->IsModal)
    SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
  else if (!dialog)
    SendMessageA(window, WM_CLOSE, 0, 0);
  return TRUE;
}

void CloseOwnWindows(HWND main) {
  EnumThreadWindows(GetCurrentThreadId(), &CloseOwnWindow, LPARAM(main));
  DrainMessages();
}

void CloseDocumentWindows(HWND main) {
  CloseOwnWindows(main);
  HWND client = FindWindowExA(main, nullptr, "MDICLIENT", nullptr);
  if (!client) return;
  for (int guard = 0; guard < 50; ++guard) {
    HWND child = GetWindow(client, GW_CHILD);
    if (!child) break;
    SendMessageA(client, WM_MDIDESTROY, WPARAM(child), 0);
    DrainMessages();
  }
}

}  // namespace

// What a sweep of another file works with: the running program's main
// window, its data folder and the fixture's files there, and the fixture's
// running of a command and of a script.
struct TSweepPlaces {
  HWND Main;
  std::string Folder, Blank, Library, Source;
  std::function<void(uint16_t, const std::string&, const std::string&)> RunCommand;
  std::function<void(const std::string&, const std::vector<std::string>&)> RunScript;
};

class LabelFitSweep : public WindowMenuSets {
 public:
  TSweepPlaces Places() {
    return {main,
            folder,
            blank,
            library,
            source,
            [this](uint16_t command, const std::string& text, const std::string& before) { Run(command, text, before); },
            [this](const std::string& module, const std::vector<std::string>& lines) { RunScript(module, lines); }};
  }

 protected:
  void Run(uint16_t command, const std::string& text, const std::string& before, HWND target = nullptr) {
    Catcher::Step(before + std::to_string(command) + " \"" + text + "\"");
    TModalDeadline limit(30000);
    SendMessageA(target ? target : main, WM_COMMAND, command, 0);
    DrainMessages();
    EXPECT_FALSE(TModalDeadline::Passed()) << Catcher::Command;
  }
  // The commands that the window with the focus adds to the menu or
  // enables there, each sent with the focus back on it.
  void SweepWindow(const std::set<uint16_t>& own, const std::string& before) {
    CloseOwnWindows(main);
    // The document window the command opened has the focus again.
    if (HWND client = FindWindowExA(main, nullptr, "MDICLIENT", nullptr))
      if (HWND active = HWND(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)); active && !IsChild(active, GetFocus()))
        SetFocus(active);
    HWND focus = GetFocus();
    if (!focus || focus == main || !IsWindowVisible(focus)) return;
    std::vector<std::pair<uint16_t, std::string>> inside;
    CollectCommands(main, GetMenu(main), inside);
    for (const auto& [command, text] : inside) {
      if (own.count(command) || kNotRun.count(command) || kNotRunInWindows.count(command) || RecentFileItem(command))
        continue;
      if (!IsWindow(focus)) break;
      SetFocus(focus);
      // The main window hands commands on to its focused document; a window
      // of its own takes them itself.
      Run(command, text, before, IsChild(main, focus) ? main : focus);
    }
  }
  // The steps run with the dialog font, or a larger bold one, while every
  // dialog they open is measured and cancelled; each title named must have
  // been measured, and at least the number of dialogs.
  void Measure(bool large, const std::function<void()>& steps, std::initializer_list<const char*> titles,
               size_t least) {
    const LOGFONTA savedFont = StdFontRecs[sfDialogs];
    if (large) {
      StdFontRecs[sfDialogs].lfHeight = StdFontRecs[sfDialogs].lfHeight * 3 / 2;
      StdFontRecs[sfDialogs].lfWeight = FW_BOLD;
    }
    CreateStdFont(sfDialogs);
    Catcher::Cut.clear();
    Catcher::Measured.clear();
    Catcher::Done.clear();
    Catcher::EachWindow = false;
    Catcher::Deeper = false;
    Catcher::StopPressing();
    Catcher::Expanded.clear();
    Catcher::Types.clear();
    Catcher::Font = large ? "large bold font, " : "";
    BoxFunction = &Refuse;
    HHOOK hook = SetWindowsHookExA(WH_CBT, &Catcher::OnActivate, nullptr, GetCurrentThreadId());
    steps();
    UnhookWindowsHookEx(hook);
    Catcher::Deeper = false;
    Catcher::MorePickers = nullptr;
    Catcher::StopPressing();
    StdFontRecs[sfDialogs] = savedFont;
    CreateStdFont(sfDialogs);
    std::printf("%zu dialogs measured\n", Catcher::Measured.size());
    for (const std::string& title : Catcher::Measured) std::printf("  measured \"%s\"\n", title.c_str());
    for (const std::string& type : Catcher::Types) std::printf("  class %s\n", type.c_str());
    EXPECT_GE(Catcher::Measured.size(), least);
    for (const char* title : titles) EXPECT_TRUE(Catcher::Measured.count(A(title))) << title;
    for (const std::string& label : Catcher::Cut) ADD_FAILURE() << label;
  }
  // The commands of the main menu, and of the windows they open.
  std::set<uint16_t> MainCommands(std::vector<std::pair<uint16_t, std::string>>* commands = nullptr) {
    std::vector<std::pair<uint16_t, std::string>> all;
    CollectCommands(main, GetMenu(main), all);
    std::set<uint16_t> own;
    for (const auto& command : all) own.insert(command.first);
    if (commands) *commands = all;
    return own;
  }
  // The pickers of each dialog open theirs in turn.
  void MenuSteps() {
    Catcher::Deeper = true;
    std::vector<std::pair<uint16_t, std::string>> commands;
    const std::set<uint16_t> own = MainCommands(&commands);
    for (const auto& [command, text] : commands) {
      if (kNotRun.count(command) || RecentFileItem(command)) continue;
      SetFocus(main);
      Run(command, text, "");
      SweepWindow(own, "command " + std::to_string(command) + ", then ");
      CloseDocumentWindows(main);
    }
    // The blank editor and a filled blank, which open from a file.
    if (TBlankEditorFrame* frame = OpenBlankEditorWindow(blank)) {
      SetFocus(frame->BlankEditor()->HWnd);
      SweepWindow(own, "the blank editor, then ");
      CloseDocumentWindows(main);
    }
    if (TViewFrame* view = OpenBlankForFilling(blank)) {
      SetFocus(view->Viewer()->HWnd);
      SweepWindow(own, "a filled blank, then ");
      CloseDocumentWindows(main);
    }
    // A script's record list, opening its record dialog to add a row and
    // to change one.
    RunScript("LISTS", {A("ОБЪЕКТ(t, ТИП_ТАБЛИЦА)"), A("t.СОЗДАТЬ(\"ITEMS\", [\"NAME\":СТРОКА:12, \"QTY\":ЧИСЛО:6])"),
                        A("t.ЗАДАТЬ_ПОЛЕ(\"NAME\", \"A\")"), A("t.ДОБАВИТЬ"),
                        A("r = РЕДАКТОР_ЗАПИСЕЙ(t, \"Склад\", 1, ИСТИНА, ИСТИНА, ИСТИНА, ИСТИНА; ") +
                            LoadResString(17554).Str() + " = \"ADD\")",
                        A("r = РЕДАКТОР_ЗАПИСЕЙ(t, \"Склад\", 1, ИСТИНА, ИСТИНА, ИСТИНА, ИСТИНА; ") +
                            LoadResString(17554).Str() + " = \"EDIT\")"});
  }
  // The source (lines in code page 1251) written in the data folder,
  // compiled and run under the module's name.
  void RunScript(const std::string& module, const std::vector<std::string>& lines) {
    std::string script;
    for (const std::string& line : lines) {
      std::string oem = line;
      CharToOemBuffA(oem.data(), oem.data(), DWORD(oem.size()));
      script += oem + "\r\n";
    }
    WriteText(folder + "\\" + module + ".SRC", script);
    Catcher::Step("the script " + module);
    TModalDeadline limit(30000);
    EXPECT_TRUE(CompileAndRunSource(main, ShortStr(folder + "\\" + module), ShortStr(module), true))
        << module << ": " << (Boxes.empty() ? "" : Boxes.back());
    EXPECT_FALSE(TModalDeadline::Passed()) << module;
  }
  // The blank editor with one element of each kind: each element's own
  // dialog, and the renaming of fields with the field chosen.
  void ElementSteps() {
    TBlankEditorFrame* frame = OpenBlankEditorWindow(blank);
    ASSERT_NE(frame, nullptr);
    TBlankEditor* editor = frame->BlankEditor();
    TBlankModel& model = editor->Blank;
    // Frame, field, page break, image, button, check box, chart: each made
    // as the editor's own insertion makes it, one under the other.
    std::vector<std::pair<TBlankElement*, std::string>> elements;
    TBlankEditorElementFactory factory;
    TBlankElement* theField = nullptr;
    int line = 0;
    for (const auto& [kind, name] : std::vector<std::pair<int, const char*>>{
             {1, "frame"}, {2, "field"}, {3, "page break"}, {4, "image"}, {7, "button"}, {8, "check box"}, {6, "chart"}}) {
      std::unique_ptr<TBlankElement> element = factory.CreateElement(&model, kind, 0);
      if (!element) {
        ADD_FAILURE() << "no element of the kind " << name;
        continue;
      }
      element->X = kind == 3 ? 0 : 2;
      element->Y = line;
      line += std::max<int>(element->Height, 1) + 1;
      // The renaming of fields wants an indexed name.
      if (kind == 2) {
        theField = element.get();
        static_cast<TFieldElement*>(theField)->Source = "F1";
      }
      elements.emplace_back(element.get(), name);
      model.AddElement(std::move(element));
    }
    while (model.Lines.size() < size_t(line + 2)) model.Lines.emplace_back("");
    Catcher::EachWindow = true;
    Catcher::Deeper = true;
    for (const auto& [element, kind] : elements) {
      SetFocus(editor->HWnd);
      editor->SelectElement(element);
      Run(cmElementProperties, kind, "the blank editor's ", editor->HWnd);
    }
    SetFocus(editor->HWnd);
    if (theField) editor->SelectElement(theField);
    Run(cmRenameFields, "field", "the blank editor's ", editor->HWnd);
    // A page break has no dialog; the options of an element of no kind of
    // its own (the universal editor's) are the base dialog.
    {
      Catcher::Step("the options of a plain element");
      TModalDeadline limit(30000);
      TBlankElement plain(&model, 2, 0, 10, 1);
      TElementBounds bounds{};
      plain.EditProperties(editor, bounds);
      // The name of a new section of the blank chooser.
      std::string section;
      SectionNameDialog(editor, section);
      EXPECT_FALSE(TModalDeadline::Passed());
    }
    Catcher::EachWindow = false;
    Catcher::Deeper = false;
    CloseDocumentWindows(main);
  }
  // The script's dialog built-ins, one module each (its name is the
  // dialog's title).
  void ScriptSteps() {
    Catcher::EachWindow = true;
    const std::string lines = A("ОБЪЕКТ(s, ТИП_СТРОКИ)\ns.ДОБАВИТЬ(\"один\")\ns.ДОБАВИТЬ(\"два\")");
    auto split = [](const std::string& text) {
      std::vector<std::string> out;
      for (size_t at = 0; at <= text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        out.push_back(text.substr(at, end - at));
        at = end + 1;
      }
      return out;
    };
    std::vector<std::string> list = split(lines);
    list.push_back(A("n = ВЫБОР_ИЗ_СПИСКА(s, \"Выбор строки\", \"Строки списка\")"));
    RunScript("CHOICE", list);
    std::vector<std::string> text = split(lines);
    text.push_back(A("ok = РЕДАКТИРОВАТЬ_ТЕКСТ(s, \"Строки\", \"Правка\")"));
    RunScript("EDITTEXT", text);
    RunScript("ASKVALUE", {A("a = ВВОД_ЗНАЧЕНИЯ(\"Число\", 5)"), A("b = ВВОД_ЗНАЧЕНИЯ(\"Имя\", \"x\", 20)"),
                           A("d = ВВОД_ЗНАЧЕНИЯ(\"Дата\", 05.06.2024)"), A("l = ВВОД_ЗНАЧЕНИЯ(\"Печатать\", ЛОЖЬ)"),
                           A("v = ВВОД_ЗНАЧЕНИЯ(\"Выбор\", [\"один\", 2, \"три\"], 9)")});
    // The shown value of an output field, edited with Ctrl+click in a
    // filled blank.
    TBlankModel model;
    model.Header.Title.SetText("Output");
    model.Lines.assign(3, TTextLine(""));
    auto output = std::make_unique<TFieldElement>(&model, 2, 1, 10, 1);
    output->FieldKind = kFieldOutput;
    FieldSetIdent(*output, "OUT", 1);
    model.AddElement(std::move(output));
    TByteStream out;
    ASSERT_FALSE(model.StoreBinary(out));
    const std::string file = folder + "\\OUTPUT.BLW";
    WriteText(file, std::string(out.Bytes().begin(), out.Bytes().end()));
    Catcher::Step("the output value of a filled blank");
    TViewFrame* view = OpenBlankForFilling(file);
    ASSERT_NE(view, nullptr);
    // Its value, as a run of the blank's code would show it.
    TFieldElementView* shown = nullptr;
    for (const auto& element : view->Viewer()->Document.Elements)
      if (TFieldElementView* field = AsFieldView(element.get()); field && field->Display) shown = field;
    EXPECT_NE(shown, nullptr);
    if (shown) {
      shown->Display->Text = "12.50";
      TModalDeadline limit(30000);
      view->Viewer()->EditOutputValue(*shown);
      EXPECT_FALSE(TModalDeadline::Passed());
    }
    CloseDocumentWindows(main);
    Catcher::EachWindow = false;
  }
  // The dialogs of the exchanges: the conversion of pseudo-graphics, the
  // page and depth of a picture export, the exchange file's options and
  // the question of a batch compile after a failed item, and the list of
  // a blank's archive.
  void ExchangeSteps() {
    Catcher::EachWindow = true;
    Catcher::Step("the exchanges");
    TModalDeadline limit(30000);
    AskGraphicsConversion(nullptr, 0, true);
    TBlankExportParams params;
    params.PageCount = 3;
    AskBlankExportParams(nullptr, params);
    TExportOptions options;
    ExportOptionsDialog(nullptr, options, ShortStr(folder + "\\EXCHANGE.DAT"));
    for (const TBatchWalkTexts* texts : {&kBlankWalkTexts, &kTopWalkTexts, &kSourceWalkTexts})
      AskBatchContinue(*texts, "DEMO");
    // A filled blank kept in its archive shows the archive's list.
    if (TViewFrame* view = OpenBlankForFilling(blank)) {
      view->Viewer()->Blank.Header.Archive.SetText(folder + "\\DEMO.BAR");
      view->Viewer()->SaveToArchive(true);
      CloseDocumentWindows(main);
    }
    EXPECT_FALSE(TModalDeadline::Passed());
    Catcher::EachWindow = false;
  }
};

