// A table view over any row source: a list of rows of texts that the view
// asks one row at a time, so a long source is read only where it is shown.
// The demo list, which needs no accounting data, is one such source.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "reports/table_view.h"

class TRowSource {
 public:
  virtual ~TRowSource() = default;
  virtual int RowCount() = 0;
  virtual int ColumnCount() = 0;
  // Header text and its width value (characters, alignment bits).
  virtual std::string HeaderText(int column) = 0;
  virtual int32_t HeaderValue(int column) = 0;
  // The cells of one row, in code page 1251, with their value bits.
  virtual void ReadRow(int row, std::vector<std::string>& texts, std::vector<int32_t>& values) = 0;
  virtual uint8_t ColumnKind(int) { return 0; }
  // Writes a cell back; false when the source keeps it read-only.
  virtual bool WriteCell(int, int, const std::string&) { return false; }
};

class TRowSourceView : public TTableView {
 public:
  TRowSourceView(TWindowBase* parent, uint16_t style, std::unique_ptr<TRowSource> source, std::string title,
                 const char* section);

  TRowSource& Source() { return *source_; }

  TStringValueNode* RowItems(int row) override;
  int RowCount() override;
  int ColumnCount() override;
  uint8_t ColumnKind(int column) override;
  ShortStr GetTitle() override;
  const char* SettingsSection() override;
  bool CommandEnabled(uint16_t command) override;
  bool ReplaceInCurrent(const ShortStr& find, const ShortStr& replace, bool ignoreCase) override;
  int NumericValue(int column, int row, double& first, double& second) override;

  int RowsRead = 0;  // rows asked of the source, header excluded (for measuring)

 private:
  std::unique_ptr<TRowSource> source_;
  std::string title_;
  const char* section_;
};

// A list of business operations made up in memory, with Cyrillic texts.
std::unique_ptr<TRowSource> MakeDemoRowSource(int rows);
