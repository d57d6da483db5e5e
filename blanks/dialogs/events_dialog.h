// The events dialog of the blank editor: the blank's events in a table
// (name, library, function) over a working copy, edited one at a time in
// the event edit dialog, added and removed; the blank's list is replaced
// only on OK when something changed. In choose mode the caller picks an
// event (its row comes back); otherwise a button opens the current event's
// handler in the library editor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "blanks/elements/blank_event.h"
#include "reports/table_view.h"
#include "ui/record_dialog.h"
#include "ui/select_dialog.h"

class TButtonGroup;
class TComboField;
class TInputField;
class TLibFuncEdit;

// The events dialog's go-to-handler command.
inline constexpr std::uint16_t kCmGoToHandler = 1019;

// Runs the dialog over the blank's events. offered: events whose names the
// name list offers first (may be nil). index: the row to start on (-1:
// after the last), then the chosen row, or -1 when the dialog was
// cancelled. True when the blank's list was replaced.
bool EditBlankEvents(TWindowBase* parent, const TBlankEventList* offered, bool choose, int& index,
                     TBlankEventList& events);

// The events dialog as a blank's editors run it: the event names of the
// blank's buttons and check boxes offered; eventName (when not empty)
// starts on its event, or is offered first when it is no event yet. With
// chosen, an event is picked (no go-to-handler button) and chosen gets its
// name, or the empty text when none was. True when the blank's list changed
// (the caller marks the blank modified).
bool EditBlankEventsOffering(TWindowBase* parent, const std::vector<std::string>& elementEventNames,
                             const std::string& eventName, std::string* chosen, TBlankEventList& events);

// Opens a library's source in the library editor at a routine; the editor
// installs it (nothing happens while it is nil).
using LibraryFunctionOpener = void (*)(const std::string& library, const std::string& function);
extern LibraryFunctionOpener OpenLibraryFunction;

// ---- the dialog's parts ----

struct THandlerRequest {
    std::string Library, Function;
};

// What the dialog, its table and the edit dialog share.
struct TEventsState {
    TBlankEventList Copy;
    bool Changed = false;
    const TBlankEventList* Offered = nullptr;
    int Index = -1;
    bool Choose = false;
    std::optional<THandlerRequest> Request;
};

// The table of the working copy: commands 130 and 134 edit the current
// event, 131 and 132 add one, 24323 removes it at once.
class TEventsTable : public TTableView {
public:
    TEventsTable(TWindowBase* parent, TEventsState& state);

    TEventsState& State;
    std::int32_t Widths[3] = {0, 0, 0};

    const char* SettingsSection() override;
    int RowCount() override;
    int ColumnCount() override;
    TStringValueNode* RowItems(int row) override;
    // Measures the columns anew.
    bool LoadData() override;
    // "Изменено" in front while the copy differs from the blank's list.
    std::vector<std::string> StatusItems() override;
    bool CommandEnabled(std::uint16_t command) override;
    void DoCommand(std::uint16_t& command) override;
    // Reloads the rows after the copy changed, keeps the current row inside
    // and renews the status.
    void ReloadEvents();
    void CurrentChanged(int column, int row) override;

    bool HasCurrentEvent();
};

class TEventsDialog : public TSelectDialog {
public:
    TEventsDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                  std::uint8_t barKind, void* argument, bool withButtons);

    TEventsState& State();
    TEventsTable* Table = nullptr;

    TWindow* MakeList(void* argument) override;
    SIZE ListExtent(TWindow* list, int rows) override;
    bool BuildControls() override;
    void SetupControls() override;
    void UpdateControls() override;
    void OnBarButton(std::uint16_t& command) override;
    bool CanClose() override;
};

// One event: in edit mode the current row of the table with the record
// navigation, in new mode a new event with the apply button.
class TEventEditDialog : public TRecordDialog {
public:
    TEventEditDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                     std::uint8_t barKind, TRecordView* view, bool single, TEventsTable* table);

    TEventsTable* Table;
    TComboField* Name = nullptr;
    TInputField* Library = nullptr;
    TLibFuncEdit* Function = nullptr;
    TButtonGroup* Options = nullptr;

    TEventsState& State();
    bool BuildControls() override;
    bool NewRecord() override;
    bool LoadRecord() override;
    // Checks, then applies a new or changed event to the working copy.
    bool StoreRecord() override;
    void UpdateControls() override;

    std::string NameText();
    void Show(const std::string& name, const std::string& library, const std::string& function,
              std::uint16_t options);
};
