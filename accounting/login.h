// Log-in: the user named in the log-in dialog (or on the command line)
// becomes the current user of the users table when the password matches.
// A password is never written to a log, a title or a message.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/short_str.h"

class TUserTable;
class TRootObject;

// What the log-in dialog starts with.
struct TLogInRequest {
  bool Auto = false;          // take the name and password from the command line
  bool SwitchesGiven = false;  // both LOGIN: and PSWD: were given: OK presses itself
  bool AutoRefused = false;    // the command line's log-in was refused: OK waits for the user
  ShortStr CommandLineName;   // switch LOGIN:
  ShortStr CommandLinePassword;  // switch PSWD:
  ShortStr DatabaseName;
  ShortStr DatabaseFolder;
};

// The check behind the dialog's OK: true when the user logged in (the
// dialog closes); false leaves the dialog open (an empty name, an unknown
// user: text 18525, a wrong password: text 18526). An empty users table
// gets the default user first (and a copy of an earlier current user).
// An older scrambled password is re-stored hashed after it matched.
bool LogInAccept(TUserTable& table, std::string_view name, std::string_view password, TRootObject* owner = nullptr);

// Whether the command line's name and password are taken without waiting
// for the user: both switches given, or both texts given.
bool LogInConfirmsItself(const TLogInRequest& request);

// The name the dialog starts with: the command line's when auto, else
// LastLoginName of section NET, else the default user's name.
ShortStr InitialLogInName(const TLogInRequest& request);

// Runs the log-in dialog on the table; true when a user logged in. The
// user's rights are applied afterwards (UserRightsHook), whatever the end.
bool RunLogIn(TUserTable& table, const TLogInRequest& request);
// Enables the commands the current user's rights allow; the application
// points it at its menu.
extern void (*UserRightsHook)();

// Seams. The prompt stands in for the dialog when set (headless runs): it
// gets the starting name and password and gives the typed ones, false for
// Cancel; it is asked again while LogInAccept refuses.
using TLogInPrompt = std::function<bool(ShortStr& name, ShortStr& password)>;
extern TLogInPrompt LogInPromptHook;
// Told the low byte of the user's work place after a log-in (the
// application keeps it as the current work place).
extern void (*LogInWorkPlaceHook)(std::uint8_t workPlace);

// The program's current work place: 1 until a user logs in, then the low
// byte of the user's work place number. New transactions belong to it.
std::uint8_t CurrentWorkPlace();
void SetCurrentWorkPlace(std::uint8_t workPlace);

// Text helpers of the dialog's display fields.
// The path cut to width: its first two characters, "\...", then its tail
// from the first "\" at or after length - width + 7.
ShortStr ShortenPathMiddle(std::string_view path, int width);
// The text cut to width, the last four of its characters made dots.
ShortStr CutWithDots(std::string_view text, int width);
