// TAccelKey: one key combination of the program's key tables: a menu
// accelerator, a key from the key settings, or the key just pressed (then
// without command).
#pragma once

#include <windows.h>

#include <cstdint>

// Whether the key is held down now.
inline bool KeyHeld(int virtualKey) { return GetKeyState(virtualKey) < 0; }

// The modifier bits of a key as Windows accelerator entries carry them.
inline constexpr uint16_t kKeyAlt = FALT;        // 0x10
inline constexpr uint16_t kKeyCtrl = FCONTROL;   // 0x08
inline constexpr uint16_t kKeyShift = FSHIFT;    // 0x04

struct TAccelKey {
    uint8_t Ctrl = 0, Shift = 0, Alt = 0;
    uint16_t Key = 0;      // virtual-key code
    uint16_t Command = 0;  // 0 for a pressed key

    TAccelKey() = default;
    TAccelKey(bool ctrl, uint16_t command, uint16_t key, bool alt, bool shift)
        : Ctrl(ctrl), Shift(shift), Alt(alt), Key(key), Command(command) {}

    // A key from its modifier bits (kKeyCtrl, kKeyShift, kKeyAlt).
    static TAccelKey Of(uint16_t modifiers, uint16_t key, uint16_t command) {
        return TAccelKey((modifiers & kKeyCtrl) != 0, command, key, (modifiers & kKeyAlt) != 0,
                         (modifiers & kKeyShift) != 0);
    }
    uint16_t Modifiers() const {
        return static_cast<uint16_t>((Ctrl ? kKeyCtrl : 0) | (Shift ? kKeyShift : 0) | (Alt ? kKeyAlt : 0));
    }

    // The same key with the same modifiers; the command does not count.
    bool SameKey(const TAccelKey& other) const {
        return Key == other.Key && Ctrl == other.Ctrl && Shift == other.Shift && Alt == other.Alt;
    }
    // Fills a Windows accelerator entry; answers the command.
    uint16_t ToAccel(ACCEL& accel) const {
        accel.fVirt = static_cast<BYTE>(FVIRTKEY | FNOINVERT | (Ctrl ? FCONTROL : 0) | (Shift ? FSHIFT : 0) |
                                        (Alt ? FALT : 0));
        accel.key = Key;
        accel.cmd = Command;
        return Command;
    }
};
