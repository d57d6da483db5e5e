// The two-face 3D button (class "Tabcal") of the in-place editors: it
// paints itself from one off-screen bitmap holding the raised face and the
// sunken face side by side (with one unused column between them). A lone
// button sends its command on every release inside it; buttons linked
// into a group ring are sticky, and at most one of a group is down.
#pragma once

#include <cstdint>

#include "ui/window.h"

class TTwoFaceButton : public TWindow {
 public:
  TTwoFaceButton(TWindowBase* parent, int32_t commandId);
  ~TTwoFaceButton() override;

  HBITMAP Faces = nullptr;  // (2W + 1) x H
  int32_t FaceWidth = 0, FaceHeight = 0;
  bool Down = false;
  bool Enabled = true;
  TTwoFaceButton* Group = nullptr;  // next of the ring, nil for a lone button
  bool ShownDown = false;
  bool PressedLook = false;
  bool Captured = false;
  bool Outside = false;
  bool Walking = false;

  const char* ClassName() override;
  void FillClassInfo(WNDCLASSEXA& info) override;
  bool Dispatch(TMessage& msg) override;
  void AfterCreate() override;
  void Paint(HDC dc, PAINTSTRUCT& paintInfo) override;
  void OnLButtonDown(TMessage& msg) override;

  virtual void OnLButtonUp(TMessage& msg);
  virtual void OnMouseMove(TMessage& msg);
  virtual void OnEnable(TMessage& msg);
  virtual void SetSize();
  // Draws the content (W - 4 by H - 4) into the selected bitmap of dc.
  virtual void DrawContent(HDC dc, int width, int height);
  virtual void OnKeyDown(TMessage& msg);

  void SetDown(bool value, bool force);
  // Which face the screen should show: the down face when Down differs
  // from PressedLook.
  bool WantsDownFace() const { return Down != PressedLook; }
  void BuildFaces();
  void Redraw(bool force);

 private:
  void SendCommand();
};

class TTwoFacePictureButton : public TTwoFaceButton {
 public:
  // Owns picture.
  TTwoFacePictureButton(TWindowBase* parent, HBITMAP picture, int32_t commandId);
  ~TTwoFacePictureButton() override;
  HBITMAP Picture = nullptr;
  void DrawContent(HDC dc, int width, int height) override;
};

// Embossing of a disabled face: diagonals walked down to the right; a dark
// pixel (R + G + B div 3 below 100) becomes grey and lights the next light
// pixel of its diagonal white; other light pixels become light grey.
void EmbossArea(HDC dc, int x, int y, int w, int h);
