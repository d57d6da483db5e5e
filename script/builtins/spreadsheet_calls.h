// The spreadsheet interface of lvsheet as the scripts' spreadsheet procedure
// calls it: each export by the handle's name (a name no live handle has
// reaches lvsheet as handle 0, which it refuses). The binding that loads
// the library implements it; the run state holds it.
#pragma once

#include <string>

#include "core/root_object.h"

class TSpreadsheetCalls : public TRootObject {
public:
    // The new handle's name; empty when lvsheet gave no handle.
    virtual std::string Alloc() = 0;
    // Closes the document, frees the handle and forgets the name.
    virtual void Dealloc(const std::string& name) = 0;

    virtual int CreateDoc(const std::string& name, const char* app, const char* path, const char* options) = 0;
    virtual int OpenDoc(const std::string& name, const char* app, const char* path, const char* options) = 0;
    virtual int SaveDoc(const std::string& name, const char* path, const char* format) = 0;
    virtual const char* GetCurApp(const std::string& name) = 0;
    virtual int GetSheetCount(const std::string& name) = 0;
    virtual const char* GetCurSheet(const std::string& name) = 0;
    virtual int SetCurSheet(const std::string& name, const char* sheet) = 0;
    virtual int InsertSheet(const std::string& name, const char* sheet, int position) = 0;
    virtual int RemoveSheet(const std::string& name, const char* sheet) = 0;
    virtual int RenameCurSheet(const std::string& name, const char* sheet) = 0;
    virtual int GetCurSheetSize(const std::string& name, int* width, int* height) = 0;
    virtual int FreezeCurSheet(const std::string& name, int column, int row) = 0;
    virtual int GetEntryPos(const std::string& name, int kind, const char* entry) = 0;
    virtual const char* GetEntryName(const std::string& name, int kind, int index) = 0;
    virtual int SetEntryExtent(const std::string& name, int kind, int index, double extent) = 0;
    virtual int DoEntryOperation(const std::string& name, int operation, int kind, int index, int count) = 0;
    virtual int GetCurCellXY(const std::string& name, int* column, int* row) = 0;
    virtual int SetCurCellByXY(const std::string& name, int column, int row) = 0;
    virtual const char* GetCurCellAY(const std::string& name, int* row) = 0;
    virtual int SetCurCellByAY(const std::string& name, const char* letters, int row) = 0;
    virtual int OpenCellArray(const std::string& name, int width, int height, int mode) = 0;
    virtual int CloseCellArray(const std::string& name, int mode) = 0;
    virtual int GetCurCellContentType(const std::string& name) = 0;
    virtual const void* GetCurCellContentPtr(const std::string& name, unsigned type) = 0;
    virtual int SetCurCellContent(const std::string& name, unsigned type, const void* value, int flag) = 0;
    virtual const char* GetCurCellFormat(const std::string& name, int* kind, int flag) = 0;
    virtual int SetCurCellFormat(const std::string& name, int kind, const char* format, int flag) = 0;
    virtual int DoAreaOperation(const std::string& name, int width, int height, unsigned operation,
                                const void* record) = 0;
    virtual int DoPageOperation(const std::string& name, unsigned operation, const void* argument) = 0;
    virtual const char* GetLastError(const std::string& name) = 0;
};
