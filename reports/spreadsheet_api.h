// The spreadsheet interface of lvsheet for scripts: the library kept
// loaded with all its 33 entries resolved at once (all or nothing), and the
// handles a script names "spreadsheet_" + eight hexadecimal digits.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/root_object.h"
#include "script/builtins/spreadsheet_calls.h"
#include "sheet/lvsheet_api.h"

// The library's file name; tests point it elsewhere.
extern std::string SpreadsheetLibraryName;

class TSpreadsheetApi : public TRootObject {
 public:
  HMODULE Module = nullptr;
  struct TEntries {
    decltype(&tblx_SsAllocA) AllocA;
    decltype(&tblx_SsDealloc) Dealloc;
    decltype(&tblx_SsCreateDocA) CreateDocA;
    decltype(&tblx_SsOpenDocA) OpenDocA;
    decltype(&tblx_SsCloseDoc) CloseDoc;
    decltype(&tblx_SsSaveDocA) SaveDocA;
    decltype(&tblx_SsGetCurAppA) GetCurAppA;
    decltype(&tblx_SsGetSheetCount) GetSheetCount;
    decltype(&tblx_SsGetCurSheetA) GetCurSheetA;
    decltype(&tblx_SsSetCurSheetA) SetCurSheetA;
    decltype(&tblx_SsInsertSheetA) InsertSheetA;
    decltype(&tblx_SsRemoveSheetA) RemoveSheetA;
    decltype(&tblx_SsRenameCurSheetA) RenameCurSheetA;
    decltype(&tblx_SsGetCurSheetSize) GetCurSheetSize;
    decltype(&tblx_SsFreezeCurSheet) FreezeCurSheet;
    decltype(&tblx_SsGetEntryPosA) GetEntryPosA;
    decltype(&tblx_SsGetEntryNameA) GetEntryNameA;
    decltype(&tblx_SsSetEntryExtent) SetEntryExtent;
    decltype(&tblx_SsDoEntryOperation) DoEntryOperation;
    decltype(&tblx_SsGetCurCellXY) GetCurCellXY;
    decltype(&tblx_SsSetCurCellByXY) SetCurCellByXY;
    decltype(&tblx_SsGetCurCellAYA) GetCurCellAYA;
    decltype(&tblx_SsSetCurCellByAYA) SetCurCellByAYA;
    decltype(&tblx_SsOpenCellArray) OpenCellArray;
    decltype(&tblx_SsCloseCellArray) CloseCellArray;
    decltype(&tblx_SsGetCurCellContentType) GetCurCellContentType;
    decltype(&tblx_SsGetCurCellContentPtrA) GetCurCellContentPtrA;
    decltype(&tblx_SsSetCurCellContentA) SetCurCellContentA;
    decltype(&tblx_SsGetCurCellFormatA) GetCurCellFormatA;
    decltype(&tblx_SsSetCurCellFormatA) SetCurCellFormatA;
    decltype(&tblx_SsDoAreaOperationA) DoAreaOperationA;
    decltype(&tblx_SsDoPageOperation) DoPageOperation;
    decltype(&tblx_SsGetLastErrorA) GetLastErrorA;
  } Entries{};

  // Nil when the library does not load or lacks any entry.
  static std::unique_ptr<TSpreadsheetApi> Create();
  ~TSpreadsheetApi() noexcept(false) override;

  // Calls an entry inside the plug-in's floating-point mode, arguments and
  // result unchanged.
  template <class Entry, class... Args>
  auto Call(Entry entry, Args... args) {
    TBracket bracket;
    return entry(args...);
  }

 private:
  struct TBracket {
    TBracket();
    ~TBracket();
  };
};

// The handles of one script run context, by name.
class TScriptSpreadsheets : public TSpreadsheetCalls {
 public:
  // Nil when the library cannot be bound.
  static TScriptSpreadsheets* Create();
  ~TScriptSpreadsheets() noexcept(false) override;

  std::unique_ptr<TSpreadsheetApi> Api;
  struct TItem {
    void* Handle;
    std::string Name;
  };
  std::vector<TItem> Items;  // sorted by name, byte-wise

  // Empty when lvsheet gave no handle.
  std::string Alloc() override;
  void Dealloc(const std::string& name) override;
  // 0 for a name no live handle has (lvsheet answers 11 for it).
  void* HandleOf(const std::string& name) const;

  int CreateDoc(const std::string& name, const char* app, const char* path, const char* options) override;
  int OpenDoc(const std::string& name, const char* app, const char* path, const char* options) override;
  int SaveDoc(const std::string& name, const char* path, const char* format) override;
  const char* GetCurApp(const std::string& name) override;
  int GetSheetCount(const std::string& name) override;
  const char* GetCurSheet(const std::string& name) override;
  int SetCurSheet(const std::string& name, const char* sheet) override;
  int InsertSheet(const std::string& name, const char* sheet, int position) override;
  int RemoveSheet(const std::string& name, const char* sheet) override;
  int RenameCurSheet(const std::string& name, const char* sheet) override;
  int GetCurSheetSize(const std::string& name, int* width, int* height) override;
  int FreezeCurSheet(const std::string& name, int column, int row) override;
  int GetEntryPos(const std::string& name, int kind, const char* entry) override;
  const char* GetEntryName(const std::string& name, int kind, int index) override;
  int SetEntryExtent(const std::string& name, int kind, int index, double extent) override;
  int DoEntryOperation(const std::string& name, int operation, int kind, int index, int count) override;
  int GetCurCellXY(const std::string& name, int* column, int* row) override;
  int SetCurCellByXY(const std::string& name, int column, int row) override;
  const char* GetCurCellAY(const std::string& name, int* row) override;
  int SetCurCellByAY(const std::string& name, const char* letters, int row) override;
  int OpenCellArray(const std::string& name, int width, int height, int mode) override;
  int CloseCellArray(const std::string& name, int mode) override;
  int GetCurCellContentType(const std::string& name) override;
  const void* GetCurCellContentPtr(const std::string& name, unsigned type) override;
  int SetCurCellContent(const std::string& name, unsigned type, const void* value, int flag) override;
  const char* GetCurCellFormat(const std::string& name, int* kind, int flag) override;
  int SetCurCellFormat(const std::string& name, int kind, const char* format, int flag) override;
  int DoAreaOperation(const std::string& name, int width, int height, unsigned operation, const void* record) override;
  int DoPageOperation(const std::string& name, unsigned operation, const void* argument) override;
  const char* GetLastError(const std::string& name) override;
};

// Makes the run context's object on its first use.
void InstallSpreadsheetMaker();
