// The colour controls of the settings pages and element dialogs: the 4 x 4
// chooser of a text and a background colour among the sixteen basic
// colours ("zelChooseColor", marked "Т" and "Ф"), the plain colour sample
// ("lvColorSample"), the "RGB: " label beside it, and the common colour
// dialog.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>

#include "ui/controls.h"
#include "ui/window.h"

// Sent to the chooser's parent after every change of a choice: wParam 1
// while no text colour is chosen plus 0x100 while no background is;
// lParam the chooser.
inline constexpr UINT kMsgColorChoiceChanged = 9858;

struct TPaletteCell {
  int Column = 1;  // 1..4
  int Row = 1;     // 1..4
  bool operator==(const TPaletteCell&) const = default;
};

COLORREF PaletteColor(TPaletteCell cell);
// The cell with the smallest sum of squared differences; the first one
// found wins a tie.
TPaletteCell NearestPaletteCell(COLORREF colour);

#pragma pack(push, 1)
struct TColorChoice {
  COLORREF Text = 0;
  COLORREF Back = 0;
  uint8_t NoText = 0;
  uint8_t NoBack = 0;
};
#pragma pack(pop)
static_assert(sizeof(TColorChoice) == 10);

class TColorChooser : public TWindow {
 public:
  // Height and width in grid lines and characters of the parent.
  TColorChooser(TWindowBase* parent, int height, int width, int line, int column);

  TPaletteCell FocusCell, TextCell, BackCell;
  bool HasFocus = false;
  bool NoText = false;
  bool NoBack = false;

  const char* ClassName() override;
  void FillClassInfo(WNDCLASSEXA& info) override;
  bool Dispatch(TMessage& msg) override;
  uint16_t TransferData(void* buffer, int direction) override;
  void Paint(HDC dc, PAINTSTRUCT& paintInfo) override;
  void OnLButtonDown(TMessage& msg) override;

  virtual void OnRButtonDown(TMessage& msg);
  virtual void OnKeyDown(TMessage& msg);
  virtual uint16_t DataSize();
  virtual void SetColors(const TColorChoice& choice);
  // The flags of the record stay as they are.
  virtual void GetColors(TColorChoice& choice);

  // What a cell shows: "Т", "Ф", "ТФ" or nothing (code page 1251).
  std::string CellMarker(TPaletteCell cell) const;
  // The cell under a point of the client area.
  TPaletteCell CellAt(int x, int y);
  RECT CellRect(TPaletteCell cell);

 private:
  void CellSize(int& width, int& height);
  void Changed();
  void Redraw();
};

class TColorSample : public TWindow {
 public:
  TColorSample(TWindowBase* parent, int height, int width, int line, int column);
  COLORREF Color = 0;

  const char* ClassName() override;
  void FillClassInfo(WNDCLASSEXA& info) override;
  bool Dispatch(TMessage& msg) override;
  void Paint(HDC dc, PAINTSTRUCT& paintInfo) override;
  void SetColor(COLORREF colour);
};

class TRgbLabel : public TStaticControl {
 public:
  TRgbLabel(TWindowBase* parent, int line, int column);
  void SetColor(COLORREF colour);
};

// "RGB: r, g, b".
std::string RgbText(COLORREF colour);

// The common colour dialog with the sixteen custom colours kept for the
// run; true with the new colour when the user confirms.
bool PickColor(HWND owner, COLORREF& colour);
