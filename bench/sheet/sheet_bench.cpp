// How much the export call costs over plain pugixml: a table of 10,000 rows
// by 10 columns (or the row count given as the first argument) is exported
// to a task XML file through tblx_ExportTableW, and the same document is
// built and saved directly with pugixml in the same run. Prints both times
// and their ratio; the export call should stay within twice the reference.
#include <windows.h>

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sheet/lvsheet_api.h"

namespace {

const int kColumns = 10;
const int kDefaultRows = 10000;
const int kRuns = 3;  // the best of a few runs, to keep one slow start out

// The frequency is fetched on the first call only. The value has an arbitrary origin, so only the
// difference of two calls means anything.
double Seconds() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Binary mode keeps line endings as written, so main compares the exact bytes; a file that cannot
// be opened reads as empty.
std::string ReadFile(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::wstring TempFile(const wchar_t* name) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + name;
}

// The table as lvmain passes it: plain cells with left and top alignment.
struct BenchTable {
  // record points into rows, rows into cells and cells into texts, all owned here; a copied
  // BenchTable would still point into the original's storage.
  std::vector<std::wstring> texts;
  std::vector<tblx::CellRecordW> cells;
  std::vector<tblx::TableRowRecordW> rows;
  std::vector<double> widths = std::vector<double>(kColumns, 64.0);
  std::wstring title = L"Bench";
  // Value-initialised because the constructor leaves some fields alone, such as fixedColumns and
  // fixedRows, which SaveDirectly reads.
  tblx::TableRecordW record = {};

  explicit BenchTable(int rowCount) {
    // The full size is reserved up front: a reallocation would move the strings and leave the
    // c_str() pointers already stored in cells dangling.
    texts.reserve(static_cast<size_t>(rowCount) * kColumns);
    cells.reserve(texts.capacity());
    for (int r = 0; r < rowCount; ++r)
      for (int c = 0; c < kColumns; ++c) {
        // Row 2 gets the texts "Row 2", "201.25", "202.25" and so on up to "209.25".
        texts.push_back(c == 0 ? L"Row " + std::to_wstring(r) : std::to_wstring(r * 100 + c) + L".25");
        cells.push_back({texts.back().c_str(), -1, 0, 0x00FFFFFF, 1, 1, 0, -1, -1, -1, -1, c == 0 ? 1 : 3, 0});
      }
    // Runs after cells is complete, since each row keeps a pointer into it: row 3 starts at
    // cells[30].
    for (int r = 0; r < rowCount; ++r) rows.push_back({18.0, 0, kColumns, &cells[static_cast<size_t>(r) * kColumns], 0});
    record.title = title.c_str();
    record.columnCount = kColumns;
    record.columnWidths = widths.data();
    record.rowCount = rowCount;
    record.rows = rows.data();
  }
};

std::string Utf8(const std::wstring& text) {
  // The first call only measures, the second fills. The length is passed explicitly, so no
  // terminator is counted, and empty text gives n = 0 and an empty string.
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::string Number(double value) {
  char buffer[32];
  // 17 significant digits let a double be read back exactly, and the general format drops trailing
  // zeros, so 64.0 becomes "64". to_chars writes no terminator, hence the length from result.ptr.
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 17);
  return std::string(buffer, result.ptr);
}

// pugixml copies the string, so callers may pass the c_str() of a temporary.
void Text(pugi::xml_node parent, const char* name, const char* text) {
  parent.append_child(name).append_child(pugi::node_pcdata).set_value(text);
}

// Red is in the lowest byte, as in a COLORREF: 0x00FF8040 gives R 64, G 128, B 255.
void Color(pugi::xml_node parent, const char* name, uint32_t color) {
  pugi::xml_node element = parent.append_child(name);
  element.append_attribute("R").set_value(color & 0xFF);
  element.append_attribute("G").set_value((color >> 8) & 0xFF);
  element.append_attribute("B").set_value((color >> 16) & 0xFF);
}

// The same task file, element by element, straight from the record.
bool SaveDirectly(const tblx::TableRecordW& record, const std::wstring& path) {
  // typeHint indexes this directly, so it must be 0 to 3.
  static const char* const kHints[] = {"none", "text", "int", "float"};
  // Element and attribute order matters from here on, because main compares the two files byte by
  // byte.
  pugi::xml_document doc;
  pugi::xml_node table = doc.append_child("table");
  Text(table, "title", Utf8(record.title).c_str());
  pugi::xml_node fixed = table.append_child("fixed");
  fixed.append_attribute("columns").set_value(record.fixedColumns);
  fixed.append_attribute("rows").set_value(record.fixedRows);
  table.append_child("fonts");
  table.append_child("borders");
  pugi::xml_node columns = table.append_child("columns");
  for (int c = 0; c < record.columnCount; ++c) {
    pugi::xml_node column = columns.append_child("column");
    column.append_attribute("num").set_value(c);
    column.append_attribute("width").set_value(Number(record.columnWidths[c]).c_str());
  }
  pugi::xml_node rows = table.append_child("rows");
  for (int r = 0; r < record.rowCount; ++r) {
    const tblx::TableRowRecordW& rowRecord = record.rows[r];
    pugi::xml_node row = rows.append_child("row");
    row.append_attribute("num").set_value(r);
    row.append_attribute("height").set_value(Number(rowRecord.height).c_str());
    row.append_attribute("height_mode").set_value("auto");
    pugi::xml_node cells = row.append_child("cells");
    for (int c = 0; c < rowRecord.cellCount; ++c) {
      const tblx::CellRecordW& cellRecord = rowRecord.cells[c];
      pugi::xml_node cell = cells.append_child("cell");
      cell.append_attribute("column").set_value(c);
      Text(cell, "text", Utf8(cellRecord.text).c_str());
      Text(cell, "typehint", kHints[cellRecord.typeHint]);
      Color(cell, "text_color", cellRecord.textColor);
      Color(cell, "back_color", cellRecord.backColor);
      // The remaining values are constants, not read from the record, so they hold only for cells
      // like those BenchTable builds.
      Text(cell, "horz_alignment", "left");
      Text(cell, "vert_alignment", "top");
      Text(cell, "angle", "0");
      cell.append_attribute("text_wrap").set_value("true");
      Text(cell, "font", "-1");
      cell.append_attribute("united").set_value("false");
    }
  }
  return doc.save_file(path.c_str(), "\t", pugi::format_default, pugi::encoding_utf8);
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is not a number, so that also ends in the usage message.
  int rowCount = argc > 1 ? std::atoi(argv[1]) : kDefaultRows;
  if (rowCount <= 0) {
    std::fprintf(stderr, "usage: sheet_bench [rows]\n");
    return 2;
  }
  HMODULE library = LoadLibraryW(L"lvsheet.dll");
  auto exportTable = reinterpret_cast<decltype(&tblx_ExportTableW)>(
      library ? GetProcAddress(library, "tblx_ExportTableW") : nullptr);
  if (!exportTable) {
    std::fprintf(stderr, "lvsheet.dll or tblx_ExportTableW not found\n");
    return 1;
  }

  BenchTable table(rowCount);
  std::wstring exported = TempFile(L"sheet_bench_export.xml");
  std::wstring direct = TempFile(L"sheet_bench_direct.xml");
  double bestExport = 1e30, bestDirect = 1e30;
  for (int run = 0; run < kRuns; ++run) {
    double start = Seconds();
    int result = exportTable(L"XML", nullptr, &table.record, exported.c_str());
    double middle = Seconds();
    bool saved = SaveDirectly(table.record, direct);
    double end = Seconds();
    if (result != 0 || !saved) {
      std::fprintf(stderr, "export answered %d, direct save %s\n", result, saved ? "succeeded" : "failed");
      return 1;
    }
    bestExport = std::min(bestExport, middle - start);
    bestDirect = std::min(bestDirect, end - middle);
  }
  // Done after the timing loop, so reading adds nothing to the times; each run writes to the same
  // two paths, so these are the last run's files.
  bool same = ReadFile(exported) == ReadFile(direct);
  DeleteFileW(exported.c_str());
  DeleteFileW(direct.c_str());
  if (!same) {
    std::fprintf(stderr, "the two files differ: the reference is not the same document\n");
    return 1;
  }
  // The two minimums may come from different runs: 0.30 s over 0.20 s gives 1.50. The ratio is
  // only printed; a missed target still returns 0.
  double ratio = bestExport / bestDirect;
  std::printf("table %d x %d to task XML, best of %d\n", rowCount, kColumns, kRuns);
  std::printf("  export call (record -> model -> XML, worker + dialog): %.3f s\n", bestExport);
  std::printf("  pugixml directly (record -> XML):                      %.3f s\n", bestDirect);
  std::printf("  ratio %.2f (target: within 2.00)\n", ratio);
  return 0;
}
