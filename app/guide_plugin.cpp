// Guide, browser and help entries of the plug-in.
#include "app/guide_plugin.h"

#include "app/env_plugin.h"

namespace {

using InitProc = int32_t(WINAPI*)(const char*);
using VoidProc = void(WINAPI*)();
using CreateProc = int32_t(WINAPI*)(HWND, const RECT*, int32_t, const char*, const char*, const char*, void*,
                                    GuideLinkCallback, GuideNewWindowCallback, GuideTitleCallback, int32_t);
using HandleProc = void(WINAPI*)(int32_t);
using HwndProc = HWND(WINAPI*)(int32_t);
using ExecProc = int32_t(WINAPI*)(int32_t, const char*);
using GoToProc = int32_t(WINAPI*)(int32_t, const char*, int32_t);
using WBCreateProc = int32_t(WINAPI*)(HWND, const RECT*, int32_t);
using TextProc = void(WINAPI*)(const char*);
using TwoTextProc = void(WINAPI*)(const char*, const char*);
using HtmlHelpProc = int32_t(WINAPI*)(HWND, const char*, int32_t);

// Calls the entry in the plug-in's mode; the default answer without it.
template <class Proc, class Answer, class... Args>
Answer CallEntry(const char* name, Answer otherwise, Args... args) {
  // Answer is deduced from the default passed in, so that default also fixes the return type. A
  // missing entry returns before the floating-point mode is touched.
  auto entry = PluginProcAs<Proc>(name);
  if (!entry) return otherwise;
  // The bracket is a local object, so it stays in force during the call and ends when the function
  // returns, after the entry has given its answer.
  TPluginFpuBracket bracket;
  return entry(args...);
}

// The same path for entries without an answer; a missing entry makes the call do nothing.
template <class Proc, class... Args>
void CallVoid(const char* name, Args... args) {
  auto entry = PluginProcAs<Proc>(name);
  if (!entry) return;
  TPluginFpuBracket bracket;
  entry(args...);
}

}  // namespace

// The default of 0 makes a missing entry look like a refusal, and InitGuide then forgets the docs
// folder.
bool PluginGuideInit(const char* docsFolder) { return CallEntry<InitProc>("envQvhInit", 0, docsFolder) != 0; }
void PluginGuideDone() { CallVoid<VoidProc>("envQvhDone"); }

// The answer is the number that the other guide calls take as control; 0 means that no control was
// made, which includes a missing entry.
int32_t PluginGuideCreate(HWND parent, const RECT* rect, int32_t reserved, const char* docsFolder,
                          const char* startPage, const char* controlName, void* userData, GuideLinkCallback link,
                          GuideNewWindowCallback newWindow, GuideTitleCallback title, int32_t opener) {
  return CallEntry<CreateProc>("envQvhCreate", 0, parent, rect, reserved, docsFolder, startPage, controlName,
                               userData, link, newWindow, title, opener);
}

void PluginGuideDestroy(int32_t control) { CallVoid<HandleProc>("envQvhDestroy", control); }

// Calls the entry directly instead of through CallEntry, so no floating-point bracket is set up
// around it.
HWND PluginGuideHwnd(int32_t control) {
  auto entry = PluginProcAs<HwndProc>("envQvhHwnd");
  return entry ? entry(control) : nullptr;
}

bool PluginGuideExec(int32_t control, const ShortStr& command) {
  // The named string keeps the buffer behind c_str() alive until the plug-in returns; the other
  // calls that pass a ShortStr do the same.
  const std::string text = command.Str();
  return CallEntry<ExecProc>("envQvhExec", 0, control, text.c_str()) != 0;
}

bool PluginGuideGoToURL(int32_t control, const ShortStr& address, int32_t newWindow) {
  const std::string text = address.Str();
  return CallEntry<GoToProc>("envQvhGoToURL", 0, control, text.c_str(), newWindow) != 0;
}

int32_t PluginWBCreate(HWND parent, const RECT* rect, int32_t style) {
  return CallEntry<WBCreateProc>("envWBCreate", 0, parent, rect, style);
}

void PluginWBDestroy(int32_t control) { CallVoid<HandleProc>("envWBDestroy", control); }

// The typed HWND(nullptr) is needed: a bare nullptr would make the deduced answer type
// std::nullptr_t, and the entry's handle could not be returned through it.
HWND PluginWBHwnd(int32_t control) { return CallEntry<HwndProc>("envWBHwnd", HWND(nullptr), control); }

bool PluginWBGoToURL(int32_t control, const ShortStr& address) {
  const std::string text = address.Str();
  // ExecProc fits here as well because this entry also takes a control and one text and answers a
  // number.
  return CallEntry<ExecProc>("envWBGoToURL", 0, control, text.c_str()) != 0;
}

void PluginGuideHelpContent() { CallVoid<VoidProc>("envQvhHelpContent"); }
void PluginGuideHelpUsage() { CallVoid<VoidProc>("envQvhHelpUsage"); }
void PluginGuideHelpContext(const char* topic, const char* second) {
  CallVoid<TwoTextProc>("envQvhHelpContext", topic, second);
}
void PluginGuideHelpKeyword(const char* keyword) { CallVoid<TextProc>("envQvhHelpKeyword", keyword); }
void PluginGuideHelpCommand(const char* documentName, const char* topic) {
  CallVoid<TwoTextProc>("envQvhHelpCommand", documentName, topic);
}

bool PluginRunHtmlHelp(HWND window, const ShortStr& file, int32_t context) {
  const std::string text = file.Str();
  // Any non-zero answer counts as shown; a missing entry gives false, so a caller can tell that no
  // help appeared.
  return CallEntry<HtmlHelpProc>("envRunHtmlHelp", 0, window, text.c_str(), context) != 0;
}
