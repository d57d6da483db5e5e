// Area and page operations of the handle: the records are validated here,
// before the document is asked for, and handed to the back end unchanged
// (the 8-bit font record with its face name converted to UTF-16).
#include <stdexcept>

#include "sheet/spreadsheet/spreadsheet_handle.h"
#include "sheet/tasks/text_convert.h"

namespace tblx {
namespace {

enum AreaOperation : unsigned { kAreaUnion = 1, kAreaAlignment = 2, kAreaColors = 3, kAreaFont = 4, kAreaBorders = 5 };
enum PageOperation : unsigned {
  kPageScale = 1,
  kPageOrientation = 2,
  kPageMargins = 3,
  kPageFitToPages = 4,
  kPagePrintTitles = 5,
};

template <typename Record>
const Record& RequireRecord(const void* record, const char* text) {
  if (!record) throw std::invalid_argument(text);
  return *static_cast<const Record*>(record);
}

bool NoBorderStyle(const ss_borders& b) {
  return b.left.style == 0 && b.top.style == 0 && b.right.style == 0 && b.bottom.style == 0 &&
         b.insideHorizontal.style == 0 && b.insideVertical.style == 0;
}

// A font record reaches the back end with a UTF-16 face name.
bool SetFontOf(ISpreadSheetPolicy& policy, int x, int y, int cx, int cy, const ss_fontA& font) {
  std::wstring face = WideFromAnsi(font.face);
  ss_font wide{face.c_str(), font.height, font.bold, font.italic, font.underline, font.strikeout, font.charset};
  return policy.SetFont(x, y, cx, cy, wide);
}

// The UTF-16 record goes on as the caller gave it, except that a null face
// name becomes the empty one, as in the 8-bit form: no back end has to
// expect a null name.
bool SetFontOf(ISpreadSheetPolicy& policy, int x, int y, int cx, int cy, const ss_font& font) {
  if (font.face) return policy.SetFont(x, y, cx, cy, font);
  ss_font named = font;
  named.face = L"";
  return policy.SetFont(x, y, cx, cy, named);
}

}  // namespace

template <typename T>
bool SpreadSheet<T>::DoAreaOperation(int cx, int cy, unsigned operation, const void* record) {
  if (cx < 1 || cy < 1) throw std::invalid_argument("invalid area size");
  ISpreadSheetPolicy& policy = RequirePolicy();
  // The area starts at the application's current cell, also while a cell
  // array is open.
  int x = 0, y = 0;
  if (!policy.GetCurCell(&x, &y)) return false;
  switch (operation) {
    case kAreaUnion:
      if (cx == 1 && cy == 1) throw std::invalid_argument("invalid union size");
      return policy.MergeCells(x, y, cx, cy);
    case kAreaAlignment: {
      const auto& a = RequireRecord<ss_alignment>(record, "invalid alignment");
      if (a.horizontal == 0 && a.vertical == 0 && a.flags == 0) throw std::invalid_argument("invalid alignment");
      return policy.SetAlignment(x, y, cx, cy, a);
    }
    case kAreaColors: {
      const auto& c = RequireRecord<ss_colors>(record, "invalid color");
      if (c.flags == 0) throw std::invalid_argument("invalid color");
      return policy.SetColors(x, y, cx, cy, c);
    }
    case kAreaFont:
      return SetFontOf(policy, x, y, cx, cy, RequireRecord<basic_ss_font<T>>(record, "invalid font"));
    case kAreaBorders: {
      const auto& b = RequireRecord<ss_borders>(record, "invalid borders");
      if (NoBorderStyle(b)) throw std::invalid_argument("invalid borders");
      return policy.SetBorders(x, y, cx, cy, b);
    }
    default:
      throw std::invalid_argument("invalid area operation");
  }
}

template <typename T>
bool SpreadSheet<T>::DoPageOperation(unsigned operation, const void* argument) {
  if (!argument) throw std::invalid_argument("invalid argument");
  // Validated first; the back end's answers are not used.
  switch (operation) {
    case kPageScale: {
      double percent = *static_cast<const double*>(argument);
      if (!(percent > 0)) throw std::invalid_argument("invalid page scale");
      RequirePolicy().SetPageScale(percent);
      break;
    }
    case kPageOrientation:
      RequirePolicy().SetOrientation(*static_cast<const uint8_t*>(argument));
      break;
    case kPageMargins:
      RequirePolicy().SetMargins(*static_cast<const ss_margins*>(argument));
      break;
    case kPageFitToPages: {
      const auto& fit = *static_cast<const ss_fit_to_pages*>(argument);
      if (fit.wide < 1 && fit.tall < 1) throw std::invalid_argument("invalid page scale fitting parameters");
      RequirePolicy().SetFitToPages(fit);
      break;
    }
    case kPagePrintTitles: {
      const auto& t = *static_cast<const ss_print_titles*>(argument);
      if ((t.x < 0 && t.y < 0) || (t.cx < 1 && t.cy < 1)) throw std::invalid_argument("invalid page titles");
      RequirePolicy().SetPrintTitles(t);
      break;
    }
    default:
      throw std::invalid_argument("invalid page operation");
  }
  return true;
}

template bool SpreadSheet<char>::DoAreaOperation(int, int, unsigned, const void*);
template bool SpreadSheet<wchar_t>::DoAreaOperation(int, int, unsigned, const void*);
template bool SpreadSheet<char>::DoPageOperation(unsigned, const void*);
template bool SpreadSheet<wchar_t>::DoPageOperation(unsigned, const void*);

}  // namespace tblx
