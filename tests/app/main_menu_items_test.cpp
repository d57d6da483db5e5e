// The main menu of the running program read back item by item: every
// popup's commands, captions (by text number, with "..." and the shortcut
// text), order and grey states against the menu's table; the items that
// open a window open the window their command names; the journal's
// emptying item asks before it deletes, and Enter keeps the journal.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "accounting/program_tables.h"
#include "app/accounting_app.h"
#include "app/application_services.h"
#include "app/guide.h"
#include "app/legal_reference.h"
#include "app/main_menu.h"
#include "app/office_detection.h"
#include "app/user_rights.h"
#include "core/reporting_program.h"
#include "core/text_ops.h"
#include "core/utf8_text_stream.h"
#include "db/events/server_client.h"
#include "accounting/journal_table.h"
#include "accounting/user_table.h"
#include "tests/app/menu_paths.h"
#include "tests/app/running_program.h"
#include "ui/doc_window.h"
#include "ui/mdi_windows.h"
#include "ui/window_base.h"

namespace {

// A row's marks: greyed; enabled as the main window answers; its text
// ends in "..." (it opens a dialog).
enum : uint8_t { kGreyed = 1, kAsksMain = 2, kDots = 4 };

// One row of the menu's table: a command item, a separator (all zero) or a
// popup (command 0, a caption and its rows).
struct TRow {
  uint16_t Command = 0;
  uint16_t Text = 0;
  uint8_t Flags = 0;
  uint16_t ShortcutId = 0;
  const char* Shortcut = nullptr;
  std::vector<TRow> Rows;
};

TRow I(uint16_t command, uint16_t text, uint8_t flags = 0, uint16_t shortcutId = 0, const char* shortcut = nullptr) {
  return TRow{command, text, flags, shortcutId, shortcut, {}};
}
TRow P(uint16_t text, std::vector<TRow> rows) { return TRow{0, text, 0, 0, nullptr, std::move(rows)}; }
const TRow S{};

std::vector<TRow> ExpectedMenu() {
  std::vector<TRow> files = {
      P(16000, {I(190, 16001, kDots), I(191, 16003, kDots), I(198, 16059, kDots), S, I(194, 16009), I(195, 16011), S,
                I(192, 16007), I(193, 16005), I(196, 16013), I(197, 16052)}),
      I(24330, 14133, kGreyed | kDots), I(24333, 14135, kGreyed, 14201), I(24334, 14137, kGreyed | kDots), I(65314, 15332, kGreyed | kAsksMain, 0, "Alt+S"),
      I(150, 14141, kGreyed | kDots), I(151, 14143, kGreyed | kDots), I(24329, 14139, kGreyed), S,
      P(15218, {I(181, 15220, kGreyed | kAsksMain | kDots), I(182, 15222, kGreyed | kAsksMain | kDots), I(183, 15224, kGreyed | kAsksMain | kDots)}), S, S};
  if (IsExcelAvailable()) files.push_back(I(50018, 15108, kGreyed));
  if (IsWordAvailable()) files.push_back(I(50017, 15098, kGreyed));
  if (IsOOCalcAvailable()) files.push_back(I(50020, 15199, kGreyed));
  if (IsOOWriterAvailable()) files.push_back(I(50023, 15337, kGreyed));
  files.push_back(I(50021, 15307, kGreyed | kDots));
  if (XmlOutputProgramExists()) files.push_back(I(50022, 15308, kDots));
  if (ReportingProgramEnabled()) files.push_back(I(50019, 15114, kGreyed));
  files.insert(files.end(), {S, I(65310, 14145, kGreyed | kDots, 14190), I(65312, 14147, kGreyed), I(65311, 14149, kDots), S,
                             I(15720, 14151, kDots), S, I(24341, 14153, 0, 14204)});

  std::vector<TRow> help = {I(901, 14175, 0, 14187), I(902, 14177, 0, 14188), I(904, 14179)};
  if (GuideExists()) help.push_back(I(13608, 15277, 0, 0, "Alt+F1"));
  help.insert(help.end(), {S, I(16001, 14181, kDots), I(16002, 14183, kDots), S,
                           I(50015, 14898, LegalReferenceConfigured() ? 0 : kGreyed), I(50016, 14896, kGreyed)});
  const bool news = InfoFileExists("news.txt"), version = InfoFileExists("version.txt");
  if (news || version) help.push_back(S);
  if (news) help.push_back(I(13605, 15270, kDots));
  if (version) help.push_back(I(13606, 15272, kDots));
  help.push_back(S);
  if (FindDealerFile()) help.push_back(I(13607, 15274, kDots));
  help.push_back(I(16003, 14185, kDots));

  return {
      P(14021, {I(12101, 14023), I(12102, 14025, kDots, 14027), S, I(117, 14030, kGreyed), I(118, 14032, kGreyed),
                I(12105, 14826, kDots), I(12104, 14028, kDots)}),
      P(14034, {I(24320, 14036, kGreyed, 14195), I(24321, 14038, kGreyed, 14196), I(24322, 14040, kGreyed, 14197), S,
                I(130, 14042, kGreyed, 14191), I(131, 14046, kGreyed, 14192), I(24323, 14044, kGreyed, 14193), S,
                I(24326, 14050, kGreyed | kDots, 14202), I(172, 15158, kGreyed | kDots, 15323), I(24327, 14052, kGreyed | kDots, 14203), S,
                I(170, 15076, kGreyed), S, I(50011, 14056, kGreyed, 14194)}),
      P(14058, {I(12302, 14060, kDots), S, I(12303, 14062, kDots)}),
      P(14064, {I(12401, 14066), I(12402, 14068), I(12420, 14070, kDots), S, I(12430, 14072, kDots), I(12440, 14074, kDots),
                I(12460, 14078, kDots), I(12465, 14080, kDots), I(12450, 14076, kDots), S, I(12470, 14082, kDots), S,
                I(12495, 14087, kDots), S, I(12490, 14084, kDots, 14085), I(12480, 14604, kDots, 14605)}),
      P(14090, {I(13502, 14092), I(13501, 14094), S, P(14096, {I(13530, 15151, kDots), I(13531, 15152, kDots)}),
                I(13540, 14098, kDots), I(13545, 14752, kDots),
                P(14941, {I(13597, 14943, kDots), S, I(13610, 15326), I(13611, 15328), S, I(13599, 14974),
                          I(13600, 14976), I(13601, 15123), S, I(13602, 15136), I(13617, 15384), I(13612, 15359), S,
                          I(13613, 15361, kDots), I(13614, 15363, kDots), S, I(13604, 15268), I(13603, 15265),
                          I(13609, 15284)}),
                P(15281, {}), S, I(13560, 14102), I(13550, 14100), S, I(13565, 14082), S, I(13595, 14087), S,
                I(14581, 14855, kDots)}),
      P(14131, files),
      P(14155, {I(24336, 14157), I(24337, 14158), I(24338, 14161), I(24339, 14163), I(24335, 14165), S,
                I(201, 14167, kGreyed), S,
                P(15396, {I(16005, 15398, 0, 0, "Shift+Alt+D"), I(16006, 15400, 0, 0, "Shift+Alt+F")})}),
      P(14173, help)};
}

std::string ItemText(HMENU menu, int position) {
  char text[256] = {};
  GetMenuStringA(menu, UINT(position), text, sizeof text, MF_BYPOSITION);
  return text;
}

std::string Caption(const TRow& row) {
  std::string text = LoadResString(row.Text).Str();
  if (row.Command == 50015 || row.Command == 50016) {
    ShortStr configured;
    LegalRefCaption(row.Command == 50016, configured);
    text = configured.Str();
  }
  if (row.Flags & kDots) text += "...";
  if (row.ShortcutId) text += "\t" + LoadResString(row.ShortcutId).Str();
  if (row.Shortcut) text += std::string("\t") + row.Shortcut;
  return TildeToAmpersand(ShortStr(text)).Str();
}

// The letter after "&", lower case in code page 1251; 0 when none.
char Mnemonic(const std::string& text) {
  const size_t at = text.find('&');
  if (at == std::string::npos || at + 1 >= text.size()) return 0;
  char letter[2] = {text[at + 1], 0};
  CharLowerA(letter);
  return letter[0];
}

// Greyed by the user's rights as the log-in applies them; afterChart: an
// item of the Setup popup behind the chart of accounts.
bool DeniedByRights(uint16_t command, bool afterChart) {
  auto has = [](int bit) { return CurrentUserHasFlag(int32_t(1) << bit); };
  switch (command) {
    case 190: case 192: case 193: case 194: case 195: case 12104: case 12105: case 24329: return !has(1);
    case 196: return !(has(1) && !ServerSettings.UseServer);
    case 197: return !(has(1) && ServerSettings.UseServer);
    case 13501: return !has(4);
    case 12102: return has(8);
    case 13502: return ReadMaskIsEmpty();
    default: return afterChart && !has(2);
  }
}

// Commands of the recent lists, which the running program may append.
bool RecentListCommand(UINT id) { return (id >= 21500 && id <= 21509) || (id >= 21600 && id <= 21609); }

class MainMenuItems : public RunningProgram {
 public:
  static inline std::vector<std::string> Asked;

 protected:
  HMENU Bar() { return GetMenu(Main()->HWnd); }

  // The main window's toolbar and its two picture lists, each there.
  void ToolbarLists(HWND& toolbar, HIMAGELIST& images, HIMAGELIST& greyed) {
    toolbar = Main()->Toolbar->Handle();
    ASSERT_NE(toolbar, nullptr);
    images = reinterpret_cast<HIMAGELIST>(SendMessageA(toolbar, TB_GETIMAGELIST, 0, 0));
    greyed = reinterpret_cast<HIMAGELIST>(SendMessageA(toolbar, TB_GETDISABLEDIMAGELIST, 0, 0));
    ASSERT_NE(images, nullptr);
    ASSERT_NE(greyed, nullptr);
  }

  // As opening it does: the main window greys the items by their rules.
  void Open(HMENU popup, int position) {
    SendMessageA(Main()->HWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(position, FALSE));
  }

  void Compare(HMENU menu, const std::vector<TRow>& rows, const std::string& where) {
    const int count = GetMenuItemCount(menu);
    std::vector<char> letters;
    bool afterChart = false;
    for (size_t i = 0; i < rows.size(); ++i) {
      const TRow& row = rows[i];
      const std::string at = where + "/" + std::to_string(i);
      ASSERT_LT(int(i), count) << at;
      const int position = int(i);
      HMENU sub = GetSubMenu(menu, position);
      if (!row.Rows.empty() || (row.Command == 0 && row.Text != 0)) {
        ASSERT_NE(sub, nullptr) << at;
        EXPECT_EQ(ItemText(menu, position), Caption(row)) << at;
        letters.push_back(Mnemonic(ItemText(menu, position)));
        Open(sub, position);
        if (!row.Rows.empty()) Compare(sub, row.Rows, at);
        continue;
      }
      EXPECT_EQ(sub, nullptr) << at;
      EXPECT_EQ(GetMenuItemID(menu, position), UINT(row.Command)) << at;
      if (row.Command == 0) {
        EXPECT_NE(GetMenuState(menu, UINT(position), MF_BYPOSITION) & MF_SEPARATOR, 0u) << at;
        continue;
      }
      const std::string text = ItemText(menu, position);
      EXPECT_EQ(text, Caption(row)) << at << " " << row.Command;
      // A text that brings its own "..." next to the added one reads "......".
      EXPECT_EQ(text.find("...."), std::string::npos) << at << " " << text;
      letters.push_back(Mnemonic(text));
      // Without a document window only the main window enables what its
      // rules give it; items without a rule keep what the rights give them.
      bool enabled = !(row.Flags & kGreyed) && !DeniedByRights(row.Command, afterChart);
      if (row.Flags & kAsksMain) enabled = SendMessageA(Main()->HWnd, kMsgCommandEnabled, row.Command, 0) != 0;
      afterChart = afterChart || row.Command == 13501;
      const bool grey = (GetMenuState(menu, UINT(position), MF_BYPOSITION) & MF_GRAYED) != 0;
      EXPECT_EQ(grey, !enabled) << at << " " << row.Command;
    }
    for (int extra = int(rows.size()); extra < count; ++extra) {
      const UINT id = GetMenuItemID(menu, extra);
      EXPECT_TRUE(id == 0 || RecentListCommand(id)) << where << " has more: " << id;
    }
    // Each letter leads to one item of the popup.
    for (size_t a = 0; a < letters.size(); ++a)
      for (size_t b = a + 1; b < letters.size(); ++b)
        if (letters[a] != 0) {
          EXPECT_NE(letters[a], letters[b]) << where << " items " << a << " and " << b;
        }
  }

  HWND ActiveChild() { return app->MdiClient() ? app->MdiClient()->ActiveChildHandle() : nullptr; }

  static constexpr int kAnyDocument = -1;
  void ExpectOpens(uint16_t command, const std::string& title, int kind);
};

std::string WindowTitle(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// Windows that activate while a command runs: their titles are kept, and
// each is cancelled (or closed with OK when it has no Cancel).
std::vector<std::string> Activated;
HWND MainWindowOfMenuTests = nullptr;

LRESULT CALLBACK AnswerWindows(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    HWND window = reinterpret_cast<HWND>(wParam);
    const bool child = GetWindowLongA(window, GWL_STYLE) & WS_CHILD;
    if (window != MainWindowOfMenuTests && !child) {
      Activated.push_back(WindowTitle(window));
      // A box of facts has only its OK button.
      PostMessageA(window, WM_COMMAND, GetDlgItem(window, IDCANCEL) ? IDCANCEL : IDOK, 0);
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Answers the windows that activate while it lives.
struct TWindowAnswers {
  explicit TWindowAnswers(HWND main) {
    MainWindowOfMenuTests = main;
    Hook = SetWindowsHookExA(WH_CBT, &AnswerWindows, nullptr, GetCurrentThreadId());
    EXPECT_NE(Hook, nullptr);
  }
  ~TWindowAnswers() {
    if (Hook) UnhookWindowsHookEx(Hook);
  }
  HHOOK Hook = nullptr;
};

}  // namespace

// The command opens a window whose title begins with the text: a document
// window of the kind (kAnyDocument: of any kind), or with kind 0 a dialog,
// which is cancelled. No message box comes.
void MainMenuItems::ExpectOpens(uint16_t command, const std::string& title, int kind) {
  Activated.clear();
  Boxes.clear();
  SendMessageA(Main()->HWnd, WM_COMMAND, MAKEWPARAM(command, 0), 0);
  if (kind != 0) {
    HWND child = ActiveChild();
    EXPECT_NE(child, nullptr) << command << " " << (Activated.empty() ? "" : Activated.front());
    if (!child) return;
    EXPECT_EQ(WindowTitle(child).rfind(title, 0), 0u) << command << ": " << WindowTitle(child);
    if (kind != kAnyDocument) EXPECT_EQ(SendMessageA(child, kMsgWindowKind, 0, 0), LRESULT(kind)) << command;
    EXPECT_TRUE(app->CloseAllDocuments()) << command;
  } else {
    EXPECT_FALSE(Activated.empty()) << command;
    if (Activated.empty()) return;
    EXPECT_EQ(Activated.front().rfind(title, 0), 0u) << command << ": " << Activated.front();
    EXPECT_EQ(ActiveChild(), nullptr) << command;
  }
  EXPECT_TRUE(Boxes.empty()) << command << ": " << Boxes.front();
}

TEST_F(MainMenuItems, EveryPopupHoldsItsItemsTextsAndGreyStates) {
  ApplyUserRights();
  const std::vector<TRow> expected = ExpectedMenu();
  HMENU bar = Bar();
  ASSERT_EQ(GetMenuItemCount(bar), int(expected.size()));
  std::vector<char> letters;
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(ItemText(bar, int(i)), Caption(expected[i])) << i;
    letters.push_back(Mnemonic(ItemText(bar, int(i))));
    HMENU popup = GetSubMenu(bar, int(i));
    ASSERT_NE(popup, nullptr) << i;
    Open(popup, int(i));
    Compare(popup, expected[i].Rows, std::to_string(expected[i].Text));
  }
  for (size_t a = 0; a < letters.size(); ++a)
    for (size_t b = a + 1; b < letters.size(); ++b) EXPECT_NE(letters[a], letters[b]);
}

// The menu as a person reads it, written out by hand: each command's place
// and caption say what the command does (the record windows of kind 2 and
// 3 are the general ledger and the chessboard).
TEST_F(MainMenuItems, EveryCaptionSaysWhatItsCommandDoes) {
  const struct {
    uint16_t Command;
    const char* Path;
  } rows[] = {
      {12101, "Операции / Журнал операций"},
      {12102, "Операции / Фильтр журнала..."},
      {117, "Операции / Сортировать по возрастанию"},
      {118, "Операции / Сортировать по убыванию"},
      {12105, "Операции / Перенос проводок..."},
      {12104, "Операции / Перенос базы данных на дату..."},
      {24320, "Правка / Вырезать"},
      {24321, "Правка / Копировать"},
      {24322, "Правка / Вставить"},
      {130, "Правка / Изменить"},
      {131, "Правка / Добавить"},
      {24323, "Правка / Удалить"},
      {24326, "Правка / Найти..."},
      {172, "Правка / Найти в файлах..."},
      {24327, "Правка / Заменить..."},
      {170, "Правка / Выделить всё"},
      {50011, "Правка / Обновить данные"},
      {12302, "Документы / Заполнить бланк..."},
      {12303, "Документы / Архив бланков..."},
      {12401, "Отчёты / Оборотная ведомость"},
      {12402, "Отчёты / Сальдовая ведомость"},
      {12420, "Отчёты / Движение средств..."},
      {12430, "Отчёты / Обороты по дебету..."},
      {12440, "Отчёты / Главная книга..."},
      {12460, "Отчёты / Журнал-ордер..."},
      {12465, "Отчёты / Ведомость..."},
      {12450, "Отчёты / Шахматка..."},
      {12470, "Отчёты / Формы журналов-ордеров..."},
      {12495, "Отчёты / Графики..."},
      {12490, "Отчёты / Рабочий период..."},
      {12480, "Отчёты / Калькулятор..."},
      {13502, "Настройка / Начальное сальдо"},
      {13501, "Настройка / План счетов"},
      {13530, "Настройка / Типовые операции / Открыть файл типовых операций..."},
      {13531, "Настройка / Типовые операции / Новый файл типовых операций..."},
      {13540, "Настройка / Установка бланков..."},
      {13545, "Настройка / Бланк из файла..."},
      {13597, "Настройка / Разработка / Открыть исходный текст..."},
      {13610, "Настройка / Разработка / Компилировать всё"},
      {13611, "Настройка / Разработка / Компилировать всё заново"},
      {13599, "Настройка / Разработка / Компилировать бланки"},
      {13600, "Настройка / Разработка / Компилировать типовые операции"},
      {13601, "Настройка / Разработка / Компилировать исходные тексты"},
      {13602, "Настройка / Разработка / Синхронизировать библиотеки"},
      {13617, "Настройка / Разработка / Синхронизировать библиотеки заново"},
      {13612, "Настройка / Разработка / Создать скомпилированные библиотеки"},
      {13613, "Настройка / Разработка / Свойства библиотек..."},
      {13614, "Настройка / Разработка / Свойства программ..."},
      {13604, "Настройка / Разработка / Журнал компиляции"},
      {13603, "Настройка / Разработка / Журнал диагностики"},
      {13609, "Настройка / Разработка / Журнал ошибок"},
      {13560, "Настройка / Определения"},
      {13550, "Настройка / Реквизиты"},
      {13565, "Настройка / Формы журналов-ордеров"},
      {13595, "Настройка / Графики"},
      {14581, "Настройка / Настройки..."},
      {190, "Файлы / База данных / Открыть другую базу..."},
      {191, "Файлы / База данных / Открыть базу заново..."},
      {198, "Файлы / База данных / Перечитать базу..."},
      {194, "Файлы / База данных / Загрузить из файла"},
      {195, "Файлы / База данных / Сохранить в файл"},
      {192, "Файлы / База данных / Оптимизировать"},
      {193, "Файлы / База данных / Обновить"},
      {196, "Файлы / База данных / Проверить базу"},
      {197, "Файлы / База данных / Проверить связь с сервером"},
      {24330, "Файлы / Открыть..."},
      {24333, "Файлы / Сохранить"},
      {24334, "Файлы / Сохранить как..."},
      {65314, "Файлы / Сохранить все"},
      {150, "Файлы / Импорт..."},
      {151, "Файлы / Экспорт..."},
      {24329, "Файлы / Очистить"},
      {181, "Файлы / Резервные копии / Создать копию..."},
      {182, "Файлы / Резервные копии / Восстановить из копии..."},
      {183, "Файлы / Резервные копии / Настройка копирования..."},
      {50021, "Файлы / Экспорт в XML..."},
      {65310, "Файлы / Печать..."},
      {65312, "Файлы / Просмотр печати"},
      {65311, "Файлы / Параметры страницы..."},
      {15720, "Файлы / Результаты поиска..."},
      {24341, "Файлы / Выход"},
      {24336, "Окно / Слева направо"},
      {24337, "Окно / Сверху вниз"},
      {24338, "Окно / Каскадом"},
      {24339, "Окно / Закрыть все"},
      {24335, "Окно / Упорядочить значки"},
      {201, "Окно / Новое окно"},
      {16005, "Окно / Панели вывода / Панель отладки"},
      {16006, "Окно / Панели вывода / Панель результатов поиска"},
      {901, "Справка / Справка"},
      {902, "Справка / Содержание"},
      {904, "Справка / Что это?"},
      {16001, "Справка / Сведения о базе..."},
      {16002, "Справка / Системная информация..."},
      {16003, "Справка / О программе..."},
  };
  HMENU bar = Bar();
  for (const auto& row : rows)
    EXPECT_EQ(menu_paths::Joined(menu_paths::MenuPathOf(bar, row.Command), " / "), Utf8ToAnsi(row.Path)) << row.Command;
}

// Each item that opens a window opens the window its command names: a
// document window with its title, or a dialog that is cancelled.
TEST_F(MainMenuItems, ItemsOpenTheWindowsTheirCommandsName) {
  struct TCase {
    uint16_t Command;
    uint16_t Title;
    bool Document;  // an MDI child, else a dialog (cancelled)
  };
  // The record windows ask for their definition first, in a dialog titled
  // with the kind's name. (The chart chooser has no charts to offer here.)
  const TCase cases[] = {
      {12101, 14015, true},  {13501, 14014, true},  {13502, 14373, true},  {13550, 14597, true},
      {13560, 14538, true},  {13565, 14490, true},  {13595, 14679, true},  {12460, 14531, false},
      {12465, 14532, false}, {12440, 14535, false}, {12450, 14536, false}, {12430, 14485, false},
      {12102, 14277, false}, {12104, 14302, false}, {12105, 14829, false}, {12420, 14479, false},
      {12470, 14490, false}, {12490, 14599, false}, {65311, 13003, false},
      {16001, 14305, false}, {16002, 14315, false},
  };
  TWindowAnswers answers(Main()->HWnd);
  for (const TCase& c : cases) ExpectOpens(c.Command, LoadResString(c.Title).Str(), c.Document ? kAnyDocument : 0);
}

// The same by a table written out by hand: the window a person sees after
// the click, by its title and, for a document window, its kind.
TEST_F(MainMenuItems, ItemsOpenTheWindowsTheirCaptionsName) {
  const struct {
    uint16_t Command;
    const char* Title;  // the title's beginning
    uint16_t Kind;      // a document window's kind; 0 a dialog (cancelled)
  } cases[] = {
      {12101, "Журнал хозяйственных операций", 78},
      {12401, "Оборотная ведомость", 82},
      {12402, "Сальдовая ведомость", 83},
      {13501, "План счетов", 76},
      {13502, "Начальное сальдо", 77},
      {13550, "Реквизиты", 72},
      {13560, "Определения", 73},
      {13565, "Формы журналов-ордеров", 74},
      {13595, "Графики", 75},
      {12460, "Журнал-ордер", 0},
      {12465, "Ведомость", 0},
      {12440, "Главная книга", 0},
      {12450, "Шахматка", 0},
      {12430, "Обороты по дебету", 0},
      {12420, "Движение средств", 0},
      {12102, "Фильтр проводок", 0},
      {12104, "Перенос базы данных на дату", 0},
      {12105, "Перенос проводок на другой счёт", 0},
      {12470, "Формы журналов-ордеров", 0},
      {12490, "Рабочий период", 0},
      {65311, "Параметры страницы", 0},
      {16001, "Сведения о базе данных", 0},
      {16002, "Сведения о системе", 0},
      {14581, "Настройки программы", 0},
  };
  TWindowAnswers answers(Main()->HWnd);
  for (const auto& c : cases) ExpectOpens(c.Command, Utf8ToAnsi(c.Title), c.Kind);
}

namespace {

// Enter on a box presses its default button.
int WINAPI PressEnter(HWND, LPCSTR text, LPCSTR, UINT style) {
  MainMenuItems::Asked.emplace_back(text ? text : "");
  const UINT buttons = style & MB_TYPEMASK;
  const bool second = (style & MB_DEFMASK) == MB_DEFBUTTON2;
  if (buttons == MB_YESNO || buttons == MB_YESNOCANCEL) return second ? IDNO : IDYES;
  if (buttons == MB_OKCANCEL) return second ? IDCANCEL : IDOK;
  return IDOK;
}

}  // namespace

// The Files popup's emptying item on the journal: the question is asked,
// Enter answers No and every transaction stays.
TEST_F(MainMenuItems, EnterOnTheJournalsEmptyingQuestionKeepsTheJournal) {
  SendMessageA(Main()->HWnd, WM_COMMAND, 12101, 0);
  HWND journal = ActiveChild();
  ASSERT_NE(journal, nullptr);
  ASSERT_NE(HozOpTable, nullptr);
  const uint32_t before = HozOpTable->GetRecordCount();
  ASSERT_GT(before, 0u);
  // The command goes to the focused document window, as a click on the item.
  SetFocus(journal);
  HWND view = GetFocus();
  ASSERT_TRUE(view == journal || IsChild(journal, view));
  ASSERT_NE(SendMessageA(view, kMsgCommandEnabled, 24329, 0), 0);
  BoxFunction = &PressEnter;
  Asked.clear();
  SendMessageA(Main()->HWnd, WM_COMMAND, 24329, 0);
  EXPECT_EQ(Asked.size(), 1u);
  EXPECT_EQ(HozOpTable->GetRecordCount(), before);
  EXPECT_TRUE(app->CloseAllDocuments());
}

// The "Окно" popup lists the open documents below its own items, one
// numbered line each with the active one checked; picking a line brings
// that document to the front.
TEST_F(MainMenuItems, TheWindowPopupListsTheOpenDocumentsAndSwitchesToThePickedOne) {
  TWindowAnswers answers(Main()->HWnd);
  SendMessageA(Main()->HWnd, WM_COMMAND, 12101, 0);
  HWND journal = ActiveChild();
  SendMessageA(Main()->HWnd, WM_COMMAND, 13501, 0);
  HWND chart = ActiveChild();
  ASSERT_NE(journal, nullptr);
  ASSERT_NE(chart, nullptr);
  ASSERT_NE(journal, chart);
  EXPECT_TRUE(Boxes.empty());

  // Read as a person opens it: found by its caption (a maximised document
  // puts its system menu in front of the popups).
  auto windowPopup = [&]() -> HMENU {
    HMENU bar = Bar();
    for (int i = 0; i < GetMenuItemCount(bar); ++i)
      if (menu_paths::PlainCaption(bar, i) == Utf8ToAnsi("Окно")) {
        HMENU popup = GetSubMenu(bar, i);
        Open(popup, i);
        return popup;
      }
    return nullptr;
  };
  struct TLine {
    std::string Caption;
    UINT Command = 0;
    bool Checked = false;
  };
  // The lines behind the last separator.
  auto documentLines = [&](HMENU popup) {
    std::vector<TLine> lines;
    for (int i = GetMenuItemCount(popup) - 1; i >= 0; --i) {
      if (GetMenuState(popup, UINT(i), MF_BYPOSITION) & MF_SEPARATOR) break;
      if (GetSubMenu(popup, i)) return std::vector<TLine>{};
      lines.insert(lines.begin(), TLine{menu_paths::PlainCaption(popup, i), GetMenuItemID(popup, i),
                                        (GetMenuState(popup, UINT(i), MF_BYPOSITION) & MF_CHECKED) != 0});
    }
    return lines;
  };

  HMENU popup = windowPopup();
  ASSERT_NE(popup, nullptr);
  // The popup's own items stay first.
  EXPECT_EQ(GetMenuItemID(popup, 0), 24336u);
  std::vector<TLine> lines = documentLines(popup);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].Caption, "1 " + WindowTitle(journal));
  EXPECT_EQ(lines[1].Caption, "2 " + WindowTitle(chart));
  EXPECT_EQ(lines[0].Caption.rfind(Utf8ToAnsi("1 Журнал хозяйственных операций"), 0), 0u) << lines[0].Caption;
  EXPECT_EQ(lines[1].Caption.rfind(Utf8ToAnsi("2 План счетов"), 0), 0u) << lines[1].Caption;
  EXPECT_FALSE(lines[0].Checked);
  EXPECT_TRUE(lines[1].Checked);

  // The click on the journal's line.
  SendMessageA(Main()->HWnd, WM_COMMAND, MAKEWPARAM(lines[0].Command, 0), 0);
  EXPECT_EQ(ActiveChild(), journal);
  lines = documentLines(windowPopup());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].Checked);
  EXPECT_FALSE(lines[1].Checked);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();

  // With every document closed the list goes.
  EXPECT_TRUE(app->CloseAllDocuments());
  EXPECT_TRUE(documentLines(windowPopup()).empty());
}

namespace {

// The picture of an image list entry drawn on magenta, row by row; the
// magenta pixels are the picture's transparent ones.
constexpr COLORREF kPictureGround = RGB(255, 0, 255);
std::vector<COLORREF> PicturePixels(HIMAGELIST list, int index) {
  int width = 0, height = 0;
  ImageList_GetIconSize(list, &width, &height);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(dc, bitmap);
  HBRUSH ground = CreateSolidBrush(kPictureGround);
  RECT all{0, 0, width, height};
  FillRect(dc, &all, ground);
  ImageList_Draw(list, index, dc, 0, 0, ILD_TRANSPARENT);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(GetPixel(dc, x, y));
  DeleteObject(ground);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return pixels;
}

// A picture shows something: not empty and not a square of one colour.
bool PictureShowsSomething(const std::vector<COLORREF>& pixels) {
  std::vector<COLORREF> drawn;
  for (COLORREF pixel : pixels)
    if (pixel != kPictureGround) drawn.push_back(pixel);
  if (drawn.empty()) return false;
  const bool oneColour = std::all_of(drawn.begin(), drawn.end(), [&](COLORREF c) { return c == drawn.front(); });
  return !(oneColour && drawn.size() == pixels.size());
}

}  // namespace

// Every button of the toolbar has its picture, not blank and not another
// button's, a readable disabled one too, and its hint through the
// toolbar's own tooltip request: the hint of its menu item.
TEST_F(MainMenuItems, EveryToolbarButtonShowsItsPictureAndItsHint) {
  const std::pair<uint16_t, uint16_t> hints[] = {
      {12101, 14024}, {12102, 14026}, {117, 14031},   {118, 14033},   {24320, 14037}, {24321, 14039},
      {24322, 14041}, {130, 14043},   {131, 14047},   {24323, 14045}, {24326, 14051}, {24327, 14053},
      {50011, 14057}, {12490, 14086}, {12480, 14607}, {24330, 14134}, {24333, 14136}, {65310, 14146},
      {65312, 14148}, {901, 14176},   {904, 14180},   {13608, 15278}, {50016, 14897}, {50017, 15099},
      {50018, 15109}, {50020, 15200}, {50023, 15338}};
  HWND toolbar = nullptr;
  HIMAGELIST images = nullptr, greyed = nullptr;
  ASSERT_NO_FATAL_FAILURE(ToolbarLists(toolbar, images, greyed));
  EXPECT_EQ(ImageList_GetImageCount(greyed), ImageList_GetImageCount(images));
  auto tips = reinterpret_cast<HWND>(SendMessageA(toolbar, TB_GETTOOLTIPS, 0, 0));
  ASSERT_NE(tips, nullptr);
  int buttons = 0;
  std::vector<std::pair<uint16_t, std::vector<COLORREF>>> pictures;
  for (int i = 0; i < int(SendMessageA(toolbar, TB_BUTTONCOUNT, 0, 0)); ++i) {
    TBBUTTON button{};
    ASSERT_TRUE(SendMessageA(toolbar, TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&button)));
    if (button.fsStyle & BTNS_SEP) continue;
    ++buttons;
    const auto command = uint16_t(button.idCommand);
    EXPECT_GE(button.iBitmap, 0) << command;
    EXPECT_LT(button.iBitmap, ImageList_GetImageCount(images)) << command;
    // A picture of its own, readable when greyed too.
    const std::vector<COLORREF> picture = PicturePixels(images, button.iBitmap);
    EXPECT_TRUE(PictureShowsSomething(picture)) << command;
    EXPECT_TRUE(PictureShowsSomething(PicturePixels(greyed, button.iBitmap))) << command;
    for (const auto& [other, seen] : pictures) EXPECT_NE(seen, picture) << command << " looks like " << other;
    pictures.emplace_back(command, picture);
    // The request as the tooltip control sends it to its toolbar.
    NMTTDISPINFOW info{};
    info.hdr.hwndFrom = tips;
    info.hdr.idFrom = command;
    info.hdr.code = TTN_GETDISPINFOW;
    info.lpszText = info.szText;
    SendMessageW(toolbar, WM_NOTIFY, command, reinterpret_cast<LPARAM>(&info));
    char text[256] = {};
    if (info.lpszText) WideCharToMultiByte(1251, 0, info.lpszText, -1, text, sizeof text, nullptr, nullptr);
    const auto hint = std::find_if(std::begin(hints), std::end(hints), [&](auto& h) { return h.first == command; });
    ASSERT_NE(hint, std::end(hints)) << command;
    EXPECT_EQ(std::string(text), LoadResString(hint->second).Str()) << command;
  }
  EXPECT_GE(buttons, 21);
}

namespace {

// A picture of the program's resources, row by row as drawn.
std::vector<COLORREF> ResourcePicturePixels(const std::string& name) {
  auto bitmap = static_cast<HBITMAP>(LoadImageA(ProgramInstance(), name.c_str(), IMAGE_BITMAP, 0, 0, 0));
  std::vector<COLORREF> pixels;
  if (!bitmap) return pixels;
  BITMAP info{};
  GetObjectA(bitmap, sizeof info, &info);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (int y = 0; y < info.bmHeight; ++y)
    for (int x = 0; x < info.bmWidth; ++x) pixels.push_back(GetPixel(dc, x, y));
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  DeleteObject(bitmap);
  return pixels;
}

// The disabled look of a picture's pixel: its brightness as a pale grey,
// the transparent magenta kept.
COLORREF PaleGreyOf(COLORREF pixel) {
  if (pixel == kPictureGround) return pixel;
  const int brightness = (GetRValue(pixel) * 30 + GetGValue(pixel) * 59 + GetBValue(pixel) * 11) / 100;
  const auto light = BYTE(96 + brightness * 159 / 255);
  return RGB(light, light, light);
}

}  // namespace

// Each built-in button shows exactly its picture of the resources, masked by
// magenta, and when disabled exactly the pale grey of it.
TEST_F(MainMenuItems, EveryBuiltInButtonShowsItsResourcePictureAndItsPaleGreyExactly) {
  HWND toolbar = nullptr;
  HIMAGELIST images = nullptr, greyed = nullptr;
  ASSERT_NO_FATAL_FAILURE(ToolbarLists(toolbar, images, greyed));
  int compared = 0;
  for (int i = 0; i < int(SendMessageA(toolbar, TB_BUTTONCOUNT, 0, 0)); ++i) {
    TBBUTTON button{};
    ASSERT_TRUE(SendMessageA(toolbar, TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&button)));
    if (button.fsStyle & BTNS_SEP) continue;
    const auto command = uint16_t(button.idCommand);
    const std::string name = ToolbarBitmapName(command);
    if (name.empty()) continue;
    const std::vector<COLORREF> picture = ResourcePicturePixels(name);
    ASSERT_EQ(picture.size(), 400u) << command << " " << name;
    std::vector<COLORREF> grey(picture.size());
    std::transform(picture.begin(), picture.end(), grey.begin(), PaleGreyOf);
    EXPECT_EQ(PicturePixels(images, button.iBitmap), picture) << command << " " << name;
    EXPECT_EQ(PicturePixels(greyed, button.iBitmap), grey) << command << " " << name;
    ++compared;
  }
  EXPECT_GE(compared, 21);
}

// "Another window" of the chart window opens a second chart window beside
// the first, over the whole chart.
TEST_F(MainMenuItems, AnotherChartWindowOpensBesideTheFirst) {
  SendMessageA(Main()->HWnd, WM_COMMAND, 13501, 0);
  HWND first = ActiveChild();
  ASSERT_NE(first, nullptr);
  SetFocus(first);
  HWND view = GetFocus();
  ASSERT_TRUE(view == first || IsChild(first, view));
  ASSERT_NE(SendMessageA(view, kMsgCommandEnabled, 201, 0), 0);
  SendMessageA(Main()->HWnd, WM_COMMAND, 201, 0);
  HWND second = ActiveChild();
  EXPECT_NE(second, first);
  const std::string title = Utf8ToAnsi("План счетов");
  int charts = 0;
  for (HWND child = GetWindow(GetParent(first), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char text[256] = {};
    GetWindowTextA(child, text, sizeof text);
    if (std::string(text).rfind(title, 0) == 0) ++charts;
  }
  EXPECT_EQ(charts, 2);
  EXPECT_TRUE(app->CloseAllDocuments());
}
