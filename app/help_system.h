// Help: context numbers (0 the contents, -3 the guide's usage, -13 no
// help here, others through the topic table) and help references (a guide
// command "*NAME", a help file with an optional "::" position, or empty
// for a document's own help).
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/short_str.h"

inline constexpr int16_t kHelpContents = 0;
inline constexpr int16_t kHelpUsage = -3;
inline constexpr int16_t kHelpNone = -13;

// The topic of the first table row with the number; nil when none.
const char* HelpTopicByContext(int16_t number);

void RunHelpCommand(int16_t code);
void ShowHelpContents();
void ShowHelpUsage();
// A keyword that cannot be read counts as empty.
void ShowKeywordHelp(const char* text);
void GuideHelpByContext(int16_t number);
// Topics asked by name (outside modules, find in files); second may be nil.
void GuideHelpByName(const char* topic, const char* second);

// 0 any other document, 1 a blank (BLW), 2 a typical-operations file (TOP).
int HelpDocumentKind(const ShortStr& document);

// A resolved reference: kinds 0 and 1 Windows Help, 2 HTML Help, 3 a guide
// help command (the text keeps its "*").
struct THelpTarget {
  ShortStr Text;
  int Kind = 0;
};
inline constexpr int kHelpTargetWinHelp = 0;
inline constexpr int kHelpTargetHlp = 1;
inline constexpr int kHelpTargetHtml = 2;
inline constexpr int kHelpTargetGuide = 3;
// Resolves the reference against the document; a "::" position sets the
// context to 0. False when nothing was found.
bool ResolveHelpReference(const ShortStr& document, const ShortStr& reference, int32_t& context,
                          THelpTarget& target);
// Resolves and shows; true when a target was resolved.
bool ShowHelpTopic(const ShortStr& document, const ShortStr& reference, int32_t context, int16_t guideContext);
// For a target beginning with "*": the guide's help for that document name.
void GuideHelpCommand(const ShortStr& target, int documentKind, int16_t context);

bool HasStarPrefix(const ShortStr& text);
bool HasNoStarPrefix(const ShortStr& text);
ShortStr AddStarPrefix(const ShortStr& text);

void QuitWinHelp();
// WM_HELP for a control: the answer is nothing.
void ShowControlHelp(HWND control, uint32_t context);
