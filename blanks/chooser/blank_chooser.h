// The blank chooser: an MDI child listing the blanks of the blank folders
// by their sections, in one of three modes: 0 edit (the developer's list),
// 1 view (a blank opens to be filled), 2 archive (its archive window, or
// the viewer when it has none). One window per mode.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "blanks/chooser/blank_sections.h"
#include "reports/report_window.h"
#include "reports/table_window.h"
#include "reports/view_command_set.h"

enum : int { kChooserEdit = 0, kChooserView = 1, kChooserArchive = 2 };

// Queries every MDI child hears: a chooser of the mode answers 666.
inline constexpr UINT kMsgViewChooserQuery = 2030;
inline constexpr UINT kMsgEditChooserQuery = 2031;
inline constexpr UINT kMsgArchiveChooserQuery = 2032;
// lParam: a section text; the chooser goes to it (1) or answers 0.
inline constexpr UINT kMsgGoToSection = 2048;

class TBlankChooser : public TReportWindow {
public:
    TBlankChooser(TWindowBase* parent, int mode, bool tree);

    int Mode = kChooserView;
    bool Tree = false;
    std::vector<TBlankRow> Rows;
    std::optional<std::string> CurrentSection;  // none at the top level
    int Widths[4] = {};
    bool WidthsStale = true;
    // The edit chooser's menu items and extension actions, in the main
    // menu while the list has the focus.
    std::unique_ptr<TViewCommandSet> ActionMenu;

    bool ShowsDetails() const { return Mode == kChooserEdit && !WidthsStale; }
    const TBlankRow* RowAt(int row) const;
    TBlankListItem* CurrentBlankRow();
    const TBlankSectionItem* CurrentSectionRow();
    // Opens the current blank the way of the mode.
    bool OpenCurrent();
    // Goes to the section from the top, word by word; false when a folder
    // is missing. exact: byte comparison, else trimmed and upper-cased.
    bool GoToSection(const std::string* section, bool exact);
    // After the section, the first blank row showing the title.
    void GoToBlank(const std::string* section, const std::string& title);
    // Reloads; climbs out of folders that became empty.
    void RefreshList();
    // The edit chooser's extension action over the current row: the
    // blank's file, section and title, or a folder's section alone.
    bool RunChooserExtAction(std::uint16_t command);

    // ---- inherited ----
    const char* SettingsSection() override;
    TStringValueNode* RowItems(int row) override;
    ShortStr GetTitle() override;
    int RowCount() override;
    bool CanOpenCurrent() override;
    bool LoadData() override;
    bool IsFolderRow(int row) override;
    bool EnterFolder(int row) override;
    std::vector<std::string> StatusItems() override;
    void DoCommand(uint16_t& command) override;
    bool CommandEnabled(uint16_t command) override;
    void OnKeyDown(TMessage& msg) override;
    void OnSysKeyDown(TMessage& msg) override;
    void OnSetFocus(TMessage& msg) override;
    void OnKillFocus(TMessage& msg) override;

private:
    void ResetColumnWidths();
    void RenameSection(const TBlankSectionItem& folder);
    void EditBlankProperties(TBlankListItem& item);
    void DeleteCurrent();
};

class TBlankChooserFrame : public TTableWindow {
public:
    TBlankChooserFrame(TWindowBase* parent, uint8_t kind, const char* title, int mode);
    int Mode = kChooserView;
    TBlankChooser* Chooser() { return static_cast<TBlankChooser*>(View); }

    bool Dispatch(TMessage& msg) override;
    TTableView* MakeTableView(void* owner) override;
};

// The chooser of the mode: the open one is brought forward, else a new one
// opens (nothing when the blank folders are missing: they are named).
// Nil when none is there.
TBlankChooserFrame* OpenBlankChooser(int mode);
// The save dialog for the blank list's XML file, then the file.
bool ExportBlankListToXml(TWindowBase* owner);
// The view chooser at a section.
bool OpenBlankChooserAt(const std::string& section);
