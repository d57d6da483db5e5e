// The working set of one Calc document: the document, its sheets and view,
// the sheet being worked on, and the view state around a hidden window
// (locked controllers, view actions deferred until the window is shown).
// One owner per session; deleting it drops deferred actions unrun and
// neither closes the document nor unlocks its controllers.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sheet/otk/spreadsheet_document.h"
#include "sheet/tasks/number_text.h"

namespace tblx {

class CalcSession : public otk::ServiceManager {
 public:
  explicit CalcSession(const otk::ServiceManager& serviceManager)
      : otk::ServiceManager(serviceManager) {}

  void CreateDocument(const otk::Desktop& desktop, unsigned flags);
  void OpenDocument(const otk::Desktop& desktop, const std::wstring& path, unsigned flags);
  bool LoadDocument(const otk::Desktop& desktop, const std::wstring& url, unsigned flags);
  void CloseDocument();

  void StoreByExtension(const std::wstring& path);
  void StoreWithFilter(const std::wstring& path, const std::wstring& filterName);
  void StorePdf(const std::wstring& path);

  otk::SpreadsheetDocument Document() const { return document_; }
  otk::Spreadsheets Sheets() const { return sheets_; }
  otk::SpreadsheetView View() const { return view_; }
  int SheetCount() const;
  otk::Spreadsheet SheetAt(int index) const;
  int SheetIndexByName(const std::wstring& name) const;
  bool SelectSheet(int index, bool activate);
  otk::Spreadsheet CurrentSheet() const { return currentSheet_; }
  int CurrentIndex() const { return currentIndex_; }
  otk::Spreadsheet ActiveSheet() const;
  void MakeUniqueSheetName(std::wstring& name) const;
  void InsertSheet(std::wstring name, int position);
  void RemoveFirstSheet();
  void RenameFirstSheet(std::wstring name);
  otk::TablePageStyle PageStyle(const std::wstring& name) const;

  void FreezeAt(int column, int row);
  void LockControllers();
  void UnlockControllers();
  void FlushView(bool show, bool rehide);
  otk::Variant ExecuteDispatch(const std::wstring& command, const otk::PropertyValues& arguments);

  int StandardFormatKey(short type) const;
  std::vector<int> FormatKeys(short type) const;
  int TwoDecimalsFormatKey() const;

  bool IsHidden() const { return hidden_; }
  bool ControllersLocked() const { return controllersLocked_; }
  size_t DeferredActionCount() const { return deferredViewActions_.size(); }

 private:
  // Tries one name after another until the suite accepts one; see the .cpp.
  void PlaceSheetName(std::wstring name, const std::function<void(const std::wstring&)>& place);

  otk::SpreadsheetDocument document_;
  otk::Spreadsheets sheets_;
  otk::SpreadsheetView view_;
  otk::Spreadsheet currentSheet_;
  int currentIndex_ = -1;
  bool hidden_ = false;
  bool controllersLocked_ = false;
  std::vector<std::function<void()>> deferredViewActions_;
};

std::unique_ptr<CalcSession> NewCalcSession(const otk::ServiceManager& serviceManager);

// "HoriJustify" / "VertJustify": 1, 2 or 3 as given, 0 for anything else.
void SetHoriJustify(const otk::XPropertySet& cell, int alignment);
void SetVertJustify(const otk::XPropertySet& cell, int alignment);

// The separators a Calc document formats numbers, dates and times with.
class OOCalcDataFormatsProvider : public IDataFormatsProvider {
 public:
  explicit OOCalcDataFormatsProvider(const otk::SpreadsheetDocument& document)
      : document_(document) {}
  void Fill(DataFormats& formats) const override;

 private:
  const otk::SpreadsheetDocument& document_;
};

// Defaults, then the document's own separators.
DataFormats CalcDataFormats(otk::SpreadsheetDocument document);

}  // namespace tblx
