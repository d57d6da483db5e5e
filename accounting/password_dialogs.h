// The small password dialogs: asking for a password before something it
// guards, and changing one (old, new, repeated). They never see how a
// password is kept: the caller checks a typed text against its own stored
// form and keeps the new one as it must (users: the salted hash).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/short_str.h"

class TDialog;
class TWindowBase;

// Passwords typed in these dialogs have at most this many characters.
inline constexpr int kDialogPasswordMax = 10;

// Whether a typed text is the current password (the empty text is when
// there is none).
using TPasswordCheck = std::function<bool(std::string_view typed)>;

// Runs once a password dialog is shown (tests drive the dialogs here).
extern std::function<void(TDialog&)> PasswordDialogShownHook;

// True when the password was entered: at once when there is none to ask
// for (required false); otherwise three tries, each wrong one beeps and
// shows text 14772; the third wrong one cancels.
bool PasswordPrompt(TWindowBase* owner, const char* title, bool required, const TPasswordCheck& check);
// The stored form is a hash of HashPassword; empty asks nothing.
bool PasswordPrompt(TWindowBase* owner, const char* title, const ShortStr& storedHash);

// True on OK, with the new password (empty: none). The new fields open
// once the old password is known to match (checked when the old field is
// left or confirmed: a check costs a deliberate hash).
bool PasswordChangeDialog(TWindowBase* owner, const char* title, const TPasswordCheck& current,
                          std::string& newPassword);
