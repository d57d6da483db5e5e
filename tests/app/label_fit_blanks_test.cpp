// The dialogs of blanks, their lists and the script library that the other
// sweeps do not open: the blank selection dialog and the blank search
// behind its list, a blank's user settings from the blank chooser, one
// blank event from the events list with the library routine chooser
// behind its routine field, the routine chooser of the library editor, a
// field's colours, a line of a script's string list (changed and new,
// where it is not edited in place), the archive identifiers of a blank's
// parameters and a field's value in a script's record dialog. Each is
// measured with the program's dialog font and with a larger bold one, its
// pickers pressed in turn.
#include <algorithm>
#include <string>
#include <vector>

#include "label_fit_sweep.h"

#include "app/data_folders.h"
#include "blanks/chooser/blank_chooser.h"
#include "blanks/chooser/blank_select_dialog.h"
#include "blanks/dialogs/blank_params_dialog.h"
#include "blanks/dialogs/events_dialog.h"
#include "blanks/dialogs/field_params_dialog.h"
#include "blanks/dialogs/record_list_windows.h"
#include "blanks/dialogs/string_list_dialog.h"
#include "blanks/elements/blank_event.h"
#include "blanks/list/blank_list_cache.h"
#include "blanks/settings/blank_settings_dialog.h"
#include "editors/lib_editor.h"
#include "editors/source_opening.h"
#include "reports/option_list_view.h"
#include "reports/table_view.h"
#include "ui/view_commands.h"

namespace {

// The titles the steps must reach (a blank's user settings is titled by
// its settings file, and is checked by its class).
constexpr std::initializer_list<const char*> kBlanksDialogs = {
    "Выбор бланка", "Поиск бланка", "События бланка", "Функция библиотеки", "Процедуры библиотеки DEMO.LVL",
    "Параметры графы", "Цвета графы", "Изменение строки", "Новая строка", "Параметры бланка",
    "Идентификаторы архива", "Склад", "NAME"};
// The classes the steps must reach.
constexpr const char* kBlanksClasses[] = {
    "TBlankSelectDialog", "TFindBlankDialog",    "TBlankUserSettingsDialog", "TEventEditDialog",
    "TRoutineChooser",    "TFieldColoursDialog", "TStringRowDialog",         "TArchiveIdentsDialog",
    "TFieldValueDialog"};
// The blank of the chooser, whose user settings may keep print settings.
constexpr const char* kSettingsBlankTitle = "Settings";
constexpr const char* kSettingsBlankSection = "Local";
// The edit chooser's command of the current blank's user settings.
constexpr uint16_t kCmChooserUserSettings = 1026;

// The dialogs these dialogs open from their lists and buttons.
void BlanksPickers(TDialog& dialog, std::vector<Catcher::TPress>& pickers) {
  // The blank search over the selection dialog's list.
  if (TBlankChooser* chooser = BlankSelectChooser(dialog); chooser && chooser->HWnd)
    pickers.push_back(Catcher::Send(chooser->HWnd, cmFind));
  // One event of the events list.
  if (auto* events = dynamic_cast<TEventsDialog*>(&dialog);
      events && events->Table && events->Table->HWnd && events->Table->HasCurrentEvent())
    pickers.push_back(Catcher::Send(events->Table->HWnd, cmEditRow));
  // A field's value in the record dialog.
  if (auto* record = dynamic_cast<TRecordEditDialog*>(&dialog); record && record->Fields && record->Fields->HWnd)
    pickers.push_back(Catcher::Send(record->Fields->HWnd, cmListModify));
  if (dynamic_cast<TBlankParamsDialog*>(&dialog)) Catcher::BarButton(dialog, kCmArchiveIdents, pickers);
  if (dynamic_cast<TFieldParamsDialog*>(&dialog)) Catcher::BarButton(dialog, cmFieldColours, pickers);
  if (dynamic_cast<TBlankUserSettingsDialog*>(&dialog)) Catcher::BarButton(dialog, cmChangePrintSettings, pickers);
}

// A blank file of the title with the user's own print settings allowed.
void WriteBlanksSettingsBlank(const std::string& path) {
  TBlankModel model;
  model.Header.Title.SetText(kSettingsBlankTitle);
  model.Header.Part.SetText(kSettingsBlankSection);
  BlankSetOption(model.Header, kBlankOptCustomPrintIni, true);
  model.Lines.assign(3, TTextLine(""));
  TByteStream out;
  ASSERT_FALSE(model.StoreBinary(out));
  WriteText(path, std::string(out.Bytes().begin(), out.Bytes().end()));
}

// The steps, with the sweep's running of a command and of a script.
struct TBlanksSteps : TSweepPlaces {
  TWindowBase* MainObject() const { return WindowObjectFromHandle(Main); }
  // A command sent to the document window that has the focus.
  void RunInActiveWindow(uint16_t command, const std::string& text, const std::string& where) {
    if (HWND client = FindWindowExA(Main, nullptr, "MDICLIENT", nullptr))
      if (HWND active = HWND(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)); active && !IsChild(active, GetFocus()))
        SetFocus(active);
    RunCommand(command, text, where);
  }
  // The library the events and the library editor choose routines of: one
  // routine an event may call (three texts, no result), one it may not.
  void WriteDemoLibrary() {
    std::string text;
    for (const char* line : {"ПРОЦЕДУРА Открыть(СТРОКА: a; СТРОКА: b; СТРОКА: c)", "КОНЕЦ_ПРОЦЕДУРЫ",
                             "ПРОЦЕДУРА ЧИСЛО: Сумма(ЧИСЛО: a; ЧИСЛО: b)", "  Сумма = a + b", "КОНЕЦ_ПРОЦЕДУРЫ"})
      text += menu_test::Oem(line) + "\r\n";
    WriteText(Library, text);
  }
  // The blank chooser's dialogs over a blank folder of the test's own.
  void ChooserSteps() {
    WriteBlanksSettingsBlank(Folder + "\\LFSET.BLW");
    ShortStr savedFolders;
    GetBlankFolders(savedFolders);
    SetBlankFolders(ShortStr(Folder));
    RefreshBlankLists();
    {
      Catcher::Step("the blank selection");
      TModalDeadline limit(30000);
      TBlankChoice choice;
      EXPECT_FALSE(ChooseBlankInDialog(MainObject(), LoadResString(14887).Str(), 0, choice));
      EXPECT_FALSE(TModalDeadline::Passed());
    }
    if (TBlankChooserFrame* frame = OpenBlankChooser(kChooserEdit)) {
      TBlankChooser* chooser = frame->Chooser();
      const std::string section = kSettingsBlankSection;
      chooser->GoToBlank(&section, kSettingsBlankTitle);
      EXPECT_NE(chooser->CurrentBlankRow(), nullptr);
      SetFocus(chooser->HWnd);
      RunCommand(kCmChooserUserSettings, "user settings", "the blank chooser's ");
    } else {
      ADD_FAILURE() << "no blank chooser";
    }
    CloseDocumentWindows(Main);
    SetBlankFolders(savedFolders);
    RefreshBlankLists();
  }
  // One event of a blank, its routine field naming the demo library; the
  // library editor's routine chooser.
  void EventSteps() {
    WriteDemoLibrary();
    TBlankEventList events;
    events.push_back(std::make_unique<TBlankEvent>());
    events.back()->SetName("OnOpen");
    events.back()->SetHandler(Library, A("Открыть"), 0);
    {
      Catcher::Step("the blank events");
      TModalDeadline limit(30000);
      int index = 0;
      EXPECT_FALSE(EditBlankEvents(MainObject(), nullptr, false, index, events));
      EXPECT_FALSE(TModalDeadline::Passed());
    }
    ASSERT_TRUE(OpenInLibraryEditor(Library, "DEMO.LVL", false, nullptr));
    RunInActiveWindow(cmChooseRoutine, "routines", "the library editor's ");
    CloseDocumentWindows(Main);
  }
  // The parameters of an output field and of a blank.
  void ParamsSteps() {
    Catcher::Step("the parameters");
    TModalDeadline limit(30000);
    TBlankModel model;
    TFieldElement field(&model, 2, 1, 10, 1);
    field.FieldKind = kFieldOutput;
    FieldSetIdent(field, "OUT", 1);
    LOGFONTA normal{};
    GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof normal, &normal);
    LOGFONTA bold = normal;
    bold.lfWeight = FW_BOLD;
    bool goToFunction = false;
    EXPECT_FALSE(EditFieldParameters(MainObject(), field, {}, normal, bold, goToFunction));
    model.Header.Title.SetText("Demo");
    TBlankParams params = BlankParamsOf(model.Header, Blank);
    EXPECT_FALSE(RunBlankParamsDialog(MainObject(), params, false));
    EXPECT_FALSE(TModalDeadline::Passed());
  }
  // A line of a script's string list, changed and new, where it cannot be
  // edited in place; a field of a script's record dialog.
  void ScriptListSteps() {
    {
      Catcher::Step("a line of a string list");
      TModalDeadline limit(30000);
      std::string line = "one";
      EXPECT_FALSE(StringRowDialog(MainObject(), false, line));
      EXPECT_FALSE(StringRowDialog(MainObject(), true, line));
      EXPECT_FALSE(TModalDeadline::Passed());
    }
    RunScript("RECORDS",
              {A("ОБЪЕКТ(t, ТИП_ТАБЛИЦА)"), A("t.СОЗДАТЬ(\"ITEMS\", [\"NAME\":СТРОКА:12, \"QTY\":ЧИСЛО:6])"),
               A("t.ЗАДАТЬ_ПОЛЕ(\"NAME\", \"A\")"), A("t.ДОБАВИТЬ"),
               A("r = РЕДАКТОР_ЗАПИСЕЙ(t, \"Склад\", 1, ИСТИНА, ИСТИНА, ИСТИНА, ИСТИНА; ДЕЙСТВИЕ = \"EDIT\")")});
  }
  void Run() {
    Catcher::Deeper = true;
    Catcher::MorePickers = &BlanksPickers;
    ChooserSteps();
    EventSteps();
    ParamsSteps();
    ScriptListSteps();
    Catcher::MorePickers = nullptr;
    Catcher::Deeper = false;
  }
};

void ExpectBlanksClassesReached() {
  for (const char* name : kBlanksClasses)
    EXPECT_TRUE(std::any_of(Catcher::Types.begin(), Catcher::Types.end(), [&](const std::string& type) {
      return type == name || type.ends_with(std::string("::") + name);
    })) << name;
}

}  // namespace

TEST_F(LabelFitSweep, EveryLabelOfBlanksDialogsFitsInTheDefaultFont) {
  TBlanksSteps steps{Places()};
  Measure(false, [&] { steps.Run(); }, kBlanksDialogs, 15);
  ExpectBlanksClassesReached();
}
TEST_F(LabelFitSweep, EveryLabelOfBlanksDialogsFitsInALargeBoldFont) {
  TBlanksSteps steps{Places()};
  Measure(true, [&] { steps.Run(); }, kBlanksDialogs, 15);
  ExpectBlanksClassesReached();
}
