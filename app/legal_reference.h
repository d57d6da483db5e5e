// Link to the outside legal reference system: through GLINK32.DLL, loaded
// for each call and freed again, or, when [LawSupportSystem] Use is on in
// the private settings, through a configured program started with the text.
//   [LawSupportSystem]  Use (flag), Name, ContextName (the commands'
//                       captions), Executable (the program)
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "core/short_str.h"

// Reads the section of the given file (the private settings INI when
// empty); answers whether the link can be used.
bool LoadLegalRefSettings(const ShortStr& iniFile = ShortStr());
void LegalRefInit();
// GLINK32.DLL in the program's folder, or in LegalLibraryFolder when that
// is set (tests).
extern std::string LegalLibraryFolder;
// How the library is loaded for a call or a probe (tests count the loads).
extern HMODULE (*GlinkLoader)(const ShortStr& path);
void GlinkPath(std::string& out);
bool GlinkAvailable();
// True when the link is usable (after LegalRefInit).
bool LegalRefLinkAvailable();
// Opens the system without a text; true on success (never in executable
// mode, whose start RunCommandLine reports).
bool LegalRefStart();
// Looks a text up (an empty one opens the system); a call while another
// is under way answers false at once.
bool LegalRefOpen(const ShortStr& text);
// The text of the window's last child window, looked up.
bool LegalRefOpenWindowText(HWND window);
bool LegalRefPresent(const ShortStr& text);
void LegalRefCaption(bool context, ShortStr& out);
void LegalRefMessage(const ShortStr& text);

// The shell's entries: the start-up's settling, the commands 50015 (open
// the system) and 50016 (look up the active window's text), and whether
// the link is there. The settling reads the given settings file (the
// private settings INI when empty).
void SettleLegalReference(const ShortStr& iniFile = ShortStr());
// The same unless the link was settled already in this start (the menu is
// made before the start-up's step, which takes what it found).
void SettleLegalReferenceOnce();
// A start settles the link anew: called before its main window is made.
void UnsettleLegalReference();
void LegalReferenceCommand(uint16_t command);
bool LegalReferenceConfigured();
