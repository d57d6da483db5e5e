// The stand-in's exchanges with the office helper: one request stores a
// whole workbook through LibreOffice, one loads a file into a workbook.
// Failures surface as Excel's own refusals (an exception with a text).
#pragma once

#include <memory>
#include <string>

#include "outside/excelstub/workbook_codec.h"
#include "outside/excelstub/workbook_model.h"

namespace lvexcel {

void StoreWorkbook(const Workbook& book, const std::wstring& path, FileKind kind);
// position: the argument that named the file, for the caller's error.
std::shared_ptr<Workbook> LoadWorkbook(const std::wstring& path, int position);

}  // namespace lvexcel
