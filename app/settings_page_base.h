// The base of the settings dialog's pages: controls placed on the page's
// grid with their captions taken by text number.
#pragma once

#include <windows.h>

#include <algorithm>
#include <initializer_list>
#include <string>

#include "core/list_nodes.h"
#include "core/res_text.h"
#include "ui/dialog.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/list_fields.h"

class TSettingsPage : public TDialog {
 public:
  using TDialog::TDialog;

  static std::string Text(uint16_t id) { return LoadResString(id).Str(); }

  TButtonGroup* Checks(int column, int line, uint16_t caption, std::initializer_list<uint16_t> items) {
    TButtonGroup* g = CreateCheckBoxGroup(this, column, line, ResTextList(items), Text(caption).c_str(), false);
    return g && AddControl(g, nullptr) ? g : nullptr;
  }
  TButtonGroup* Radios(int column, int line, uint16_t caption, std::initializer_list<uint16_t> items) {
    TButtonGroup* g = CreateRadioGroup(this, column, line, ResTextList(items), Text(caption).c_str(), false);
    return g && AddControl(g, nullptr) ? g : nullptr;
  }
  TNumberField* Number(int column, int line, int length, int minimum, int maximum, const std::string& caption) {
    TNumberField* f = TNumberField::CreateRanged(this, column, line, length, minimum, maximum, false);
    return f && AddControl(f, caption.empty() ? nullptr : caption.c_str()) ? f : nullptr;
  }
  // The caption above the list, or beside it on its left.
  TComboField* List(int column, int line, uint16_t caption, TStringNode* items, bool captionBeside = false) {
    TComboField* f = TComboField::CreateDropDownList(this, column, line, items);
    return f && AddControlEx(f, caption ? Text(caption).c_str() : nullptr, captionBeside, 0, true) ? f : nullptr;
  }
  TGridCheckBox* Check(int column, int line, const std::string& caption) {
    TGridCheckBox* c = TGridCheckBox::Create(this, caption.c_str(), column, line);
    return c && AddControl(c, nullptr) ? c : nullptr;
  }
  bool Frame(uint16_t caption, int column, int line, int width, int lines) {
    TGroupFrame* f = TGroupFrame::Create(this, Text(caption).c_str(), column, line, width, lines);
    return f && AddControl(f, nullptr);
  }
  bool Checked(TWindow* box) { return box && box->HWnd && SendMessageA(box->HWnd, BM_GETCHECK, 0, 0) == BST_CHECKED; }
};

// An embedded table follows its page as the page list sizes it: the same
// margins right and below as left and above, and narrower by the given
// number of characters.
inline void FitTableToPage(TDialog& page, TWindow* table, int narrowerChars, int width, int height) {
  if (!table || !table->HWnd || width <= 0 || height <= 0) return;
  int32_t charWidth = 0, charHeight = 0;
  page.CharSize(charWidth, charHeight);
  MoveWindow(table->HWnd, table->X, table->Y, std::max(0, width - 2 * table->X - narrowerChars * charWidth),
             std::max(0, height - 2 * table->Y), TRUE);
}
