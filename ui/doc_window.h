// TDocWindow: the base of every document window. The main window asks its
// document windows through private messages whether a command is enabled,
// which help topic and kind they have, what hint a command carries and
// whether they take commands while a control inside them has the focus.
#pragma once

#include <cstdint>

#include "core/process_utils.h"
#include "ui/window.h"

// The private messages between the main window and its document windows.
inline constexpr UINT kMsgCommandEnabled = WM_USER + 501;   // wParam command; 1 when enabled
inline constexpr UINT kMsgAppCommand = kAppCommandMessage;  // program-wide command to the main window
inline constexpr UINT kMsgHelpId = WM_USER + 503;           // the window's help context
inline constexpr UINT kMsgWindowKind = WM_USER + 505;       // the window's kind number
inline constexpr UINT kMsgHintText = WM_USER + 506;         // wParam command, lParam 256-byte buffer
inline constexpr UINT kMsgWantsCommands = WM_USER + 507;    // non-zero: route commands to the window itself
inline constexpr UINT kMsgAfterDocumentsClosed = WM_USER + 510;  // the main window closes the documents, then acts

// Size of the buffer a hint-text query passes.
inline constexpr int kHintBufferSize = 256;

class TDocWindow : public TWindow {
 public:
  TDocWindow(TWindowBase* parent, const char* title) : TWindow(parent, title) {}

  uint16_t Kind = 0;
  int16_t HelpIdValue = 0;
  int32_t Value = 0;

  bool Dispatch(TMessage& msg) override;

  // ---- appended operations, in slot order ----
  virtual bool CommandEnabled(uint16_t command);
  virtual int16_t HelpId();
  virtual uint16_t WindowKind();
  // Copies the hint of a command into buffer (kHintBufferSize bytes); the
  // text's length, 0 for none.
  virtual int HintText(uint16_t command, char* buffer);
  virtual bool WantsCommands();
  // Screen point where the context menu opens: the client point (1,1).
  virtual POINT ContextMenuPoint();
};

// Puts a hint into a hint-text query's buffer, cut to fit; its length.
int CopyHintText(const ShortStr& text, char* buffer);
