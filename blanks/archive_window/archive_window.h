// The archive window: the records of a blank's archive file as a table,
// one row per record with its key value, up to four further identifying
// values and the date and time of storing. Attached to a viewing machine
// (inside its archive dialog) a record is loaded into the blank and the
// blank stored as a record; standalone (from the chooser's archive mode)
// opening a record fills a new viewer and closes the window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "blanks/archive/blank_archive.h"
#include "blanks/archive_window/archive_viewer_link.h"
#include "blanks/model/blank_header.h"
#include "reports/report_window.h"
#include "reports/table_window.h"

struct TArchiveRow {
    std::unique_ptr<TFieldValue> Key;
    std::uint16_t Date = 0;
    std::int32_t Time = 0;
    std::int32_t Number = 0;  // the record's place in the file, from 0
    std::unique_ptr<TFieldValue> Idents[4];
};

struct TArchiveWindowParams {
    std::string ArchiveFile;
    std::string BlankFile;
    TArchiveViewerLink* Viewer = nullptr;
    bool Handled = false;  // out: the archive's only content was opened directly
};

inline constexpr std::int16_t kArchiveHelp = 502;

class TArchiveWindow : public TReportWindow {
public:
    TArchiveWindow(TWindowBase* parent, TArchiveWindowParams& params, bool attached);

    std::unique_ptr<TBlankArchive> Archive;
    std::string BlankFile;
    std::unique_ptr<TBlankHeader> Header;
    std::vector<TArchiveRow> Rows;
    TArchiveViewerLink* Viewer = nullptr;
    bool Standalone = false;
    std::int32_t StartCount = 0;  // records found when made

    // False when the archive cannot be opened.
    bool Open(const std::string& archiveFile);
    // The non-empty identifiers 2 to 5 (trimmed) and their slots.
    std::vector<std::pair<std::string, int>> IdentColumns() const;
    std::string ColumnName(int column) const;
    // The base of the settings keys: the archive name's first part, upper-cased.
    std::string SettingsBase() const;

    void LoadRows();
    void SortRows();
    bool StoreBlank();
    bool OpenRecord();
    void DeleteRecords();
    void MergeArchive();

    // ---- inherited ----
    const char* SettingsSection() override;
    TStringValueNode* RowItems(int row) override;
    int RowCount() override;
    bool LoadData() override;
    bool CanOpenCurrent() override;
    std::vector<std::string> StatusItems() override;
    void DoCommand(std::uint16_t& command) override;
    bool CommandEnabled(std::uint16_t command) override;
    int ReadColumnWidth(const ShortStr& store, int column) override;
    void WriteColumnWidth(const ShortStr& store, int column, int width) override;
    int ReadFindColumn(const ShortStr& store) override;
    void WriteFindColumn(const ShortStr& store, int column) override;
    int ReadSortColumn(const ShortStr& store) override;
    void WriteSortColumn(const ShortStr& store, int column) override;
    bool ReadSortDescending(const ShortStr& store) override;
    void WriteSortDescending(const ShortStr& store, bool descending) override;
    bool UsesOwnSettingsStore() override { return true; }

private:
    int ColumnByName(const std::string& name) const;
};

// The standalone frame of the chooser's archive mode: "Архив бланка - "
// and the blank's title. Nil when the archive cannot be opened (the user
// has been told) or when its only content opened in a viewer instead.
TTableWindow* OpenArchiveFrame(const std::string& archiveFile, const std::string& blankFile);

