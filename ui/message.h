// The message record every window handler receives, and the number ranges
// by which WM_COMMAND and scroll messages are renumbered before dispatch.
#pragma once

#include <windows.h>

#include <cstdint>

// Built on the stack for each message that reaches a window object. While a
// renumbered command is dispatched, Message holds the 16-bit number instead
// of the Windows message number.
struct TMessage {
  HWND Receiver = nullptr;  // the handle Windows delivered the message to
  UINT Message = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;

  uint16_t WParamLo() const { return LOWORD(WParam); }
  uint16_t WParamHi() const { return HIWORD(WParam); }
};

// Renumbering: menu and accelerator commands become kCommandBase + id, a
// control's notification to its parent kChildIdBase + control id, and a
// notification seen by the control itself kNotificationBase + code.
// All arithmetic is on 16 bits.
inline constexpr uint16_t kCommandBase = 0xA000;
inline constexpr uint16_t kChildIdBase = 0x8000;
inline constexpr uint16_t kNotificationBase = 0x9000;
// Ids from here on are passed to the default procedure without renumbering;
// 0xA000 + 0x6000 would leave 16 bits.
inline constexpr uint16_t kFirstUnnumberedCommandId = 0x6000;
// Control ids and notification codes below this are renumbered.
inline constexpr uint16_t kRenumberLimit = 0x1000;

// How an unhandled renumbered message falls back (DispatchAs).
enum class DispatchKind { Command = 0, ChildMessage = 1, Notification = 2 };

inline constexpr uint16_t CommandNumber(uint16_t id) { return uint16_t(kCommandBase + id); }
inline constexpr uint16_t ChildIdNumber(uint16_t id) { return uint16_t(kChildIdBase + id); }
inline constexpr uint16_t NotificationNumber(uint16_t code) { return uint16_t(kNotificationBase + code); }

// Standard command ids of the framework; handlers test CommandNumber(id).
inline constexpr uint16_t cmCut = 24320;
inline constexpr uint16_t cmCopy = 24321;
inline constexpr uint16_t cmPaste = 24322;
inline constexpr uint16_t cmDeleteSelection = 24323;
inline constexpr uint16_t cmClear = 24324;
inline constexpr uint16_t cmUndo = 24325;
inline constexpr uint16_t cmArrangeIcons = 24335;
inline constexpr uint16_t cmTileVertical = 24336;
inline constexpr uint16_t cmTileHorizontal = 24337;
inline constexpr uint16_t cmCascade = 24338;
inline constexpr uint16_t cmCloseChildren = 24339;
inline constexpr uint16_t cmNewChild = 24340;
inline constexpr uint16_t cmExit = 24341;
