// Every modal dialog that a command of the running program's main menu
// opens, every one that a command of the document window it opened opens,
// and those of the blank editor, a filled blank and a script's record list;
// then the dialog of each element kind in the blank editor, the script's
// dialog built-ins and the exchanges' questions; and behind their pickers
// the dialogs those open, up to three deep. Each is caught as it is
// activated: each label of its statics, check boxes, radio buttons and
// group frames is measured in the dialog's font against its control, with
// the program's dialog font and with a larger bold one; the dialog is then
// cancelled. Commands that end the program, replace its books, change rows
// or start outside programs are left out.
#include "label_fit_sweep.h"

namespace {

// The sweep reaches the dialogs of the menu, of the journal and of the
// blank editor, and those behind the pickers of a report's dialog and of
// the working period.
constexpr std::initializer_list<const char*> kMenuDialogs = {
    "Рабочий период", "Настройки программы", "Новая операция", "Параметры бланка", "События бланка",
    "Свойства счёта", "Склад", "Выбор счёта", "Начало отчётного периода"};
// The element dialogs of the blank editor, the script's dialog built-ins
// and the exchanges' dialogs.
constexpr std::initializer_list<const char*> kElementDialogs = {
    "Параметры рамки", "Параметры графы", "Параметры рисунка", "Параметры кнопки", "Параметры опции",
    "Параметры графика", "Опции элемента", "Переименование граф", "Выбор строки", "Правка", "ASKVALUE",
    "Изменение графы вывода", "Тип преобразования графики", "Параметры экспорта бланка",
    "Параметры файла обмена", "Ошибка компиляции", "Архив бланка - Demo", "Заголовки графика",
    "События бланка", "Название раздела"};
}  // namespace

TEST_F(LabelFitSweep, EveryLabelOfTheMenusDialogsFitsInTheDefaultFont) {
  Measure(false, [&] { MenuSteps(); }, kMenuDialogs, 31);
}
TEST_F(LabelFitSweep, EveryLabelOfTheMenusDialogsFitsInALargeBoldFont) {
  Measure(true, [&] { MenuSteps(); }, kMenuDialogs, 31);
}

TEST_F(LabelFitSweep, EveryLabelOfTheElementScriptAndExchangeDialogsFitsInTheDefaultFont) {
  Measure(false, [&] { ElementSteps(); ScriptSteps(); ExchangeSteps(); }, kElementDialogs, 21);
}
TEST_F(LabelFitSweep, EveryLabelOfTheElementScriptAndExchangeDialogsFitsInALargeBoldFont) {
  Measure(true, [&] { ElementSteps(); ScriptSteps(); ExchangeSteps(); }, kElementDialogs, 21);
}
