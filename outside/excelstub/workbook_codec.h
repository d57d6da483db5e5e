// How a workbook travels between the stand-in and its Linux helper. A store
// request carries the whole workbook; a load answer carries one back.
//
//   store request: u8 32, text path, u8 file kind, sheets
//   load request:  u8 33, text path            answer: u8 0, sheets
//   (in an answer, cell properties are number formats, wrapping, fills
//   (-1 none) and font sizes only)
//   sheets: u32 count, then per sheet
//     text name, i32 frozen rows, i32 frozen columns,
//     u32 n, n x (i32 column, f64 width in points),
//     u32 n, n x (i32 row, f64 height in points),
//     u32 n, n x (i32 top, left, bottom, right) merged areas,
//     u32 n, n x cell: i32 row, i32 column, u8 kind (0 empty, 1 number,
//       2 text, 3 boolean, 4 formula in stores), f64 or text for kinds 1 to 4,
//       u16 m, m x (u16 property, u8 0 + f64 | u8 1 + text),
//     u32 n, n x chart: text name, f64 left, top, width, height (points),
//       i32 Excel chart type, text source sheet (empty: no data),
//       i32 top, left, bottom, right of the source, u8 has title,
//       text title, u8 has legend, i32 data-label type (0 none),
//     page setup: u8 set, i32 orientation, i32 zoom (0 fit), 4 x f64
//       margins left, top, right, bottom (points, -1 not set), i32 pages
//       wide, i32 pages tall,
//     u32 n, n x i32 row a page starts at; u32 n, n x i32 column likewise,
//     u32 n, n x shape: u8 kind (1 line, 2 rectangle, 3 text box,
//       4 picture), 4 x f64 left, top, width, height, u8 line visible,
//       i32 dash style, f64 line weight, i32 line colour, u8 begin arrow,
//       u8 end arrow, u8 filled, i32 fill colour, text, i32 orientation,
//       i32 horizontal, i32 vertical, i32 text colour, f64 font size,
//       text picture file, u8 lock aspect, text name, u32 n, n bytes of
//       the image (stores send the file and no image; loads bring
//       pictures with their image and no file, other shapes without one;
//       a turned text box comes as its unturned box around the same centre)
// Texts are a u32 count of UTF-16 units and the units. Everything read is
// checked against the grid and the message's own length.
#pragma once

#include <string>

#include "outside/excelstub/workbook_model.h"

namespace lvexcel {

enum class FileKind : uint8_t { kXls = 0, kXlsx = 1, kOds = 2, kPdf = 3 };

constexpr uint8_t kStoreRequest = 32;
constexpr uint8_t kLoadRequest = 33;

// Formats laid over many cells are written into the cells of the used area.
std::string EncodeStoreRequest(const Workbook& book, const std::wstring& path, FileKind kind);
std::string EncodeLoadRequest(const std::wstring& path);
// The sheets of a load answer (after its status byte); false and *why for
// anything malformed.
bool DecodeSheets(const char* data, size_t size, Workbook* book, std::wstring* why);

}  // namespace lvexcel
