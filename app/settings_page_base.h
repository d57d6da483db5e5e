// The base of the settings dialog's pages: controls placed on the page's
// grid with their captions taken by text number.
#pragma once

#include <windows.h>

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
