/*
 * Wraps the plug-in's string list entries, looking each up at the call and answering 0, null or
 * false without it, so that TakePluginStringList can drain a list with no checks of its own.
 */
#include "app/env_string_lists.h"

#include "app/env_plugin.h"
#include "outside/lvplug8/lvplug8.h"

namespace {

// A zero-terminated copy of a short text in a 256-byte buffer.
struct ItemText {
  explicit ItemText(const ShortStr& text) { ShortToCStr(Bytes, text); }
  char Bytes[256];
};

}  // namespace

std::int32_t EnvSLGetSize(DWORD_PTR list) {
  auto size = PluginProcAs<EnvSLGetSizeProc>("envSLGetSize");
  return size ? size(list) : 0;
}

const char* EnvSLGetItem(DWORD_PTR list, std::int32_t index) {
  auto item = PluginProcAs<EnvSLGetItemProc>("envSLGetItem");
  return item ? item(list, index) : nullptr;
}

std::int32_t EnvSLClear(DWORD_PTR list) {
  auto clear = PluginProcAs<EnvSLClearProc>("envSLClear");
  return clear ? clear(list) : 0;
}

std::int32_t EnvSLAppendItem(DWORD_PTR list, const ShortStr& text) {
  auto append = PluginProcAs<EnvSLAppendItemProc>("envSLAppendItem");
  ItemText item(text);
  return append ? append(list, item.Bytes) : 0;
}

// Only the low byte decides: an answer of 0x1200 is false, 0x1201 true.
bool EnvSLPutItem(DWORD_PTR list, std::int32_t index, const ShortStr& text) {
  auto put = PluginProcAs<EnvSLPutItemProc>("envSLPutItem");
  ItemText item(text);
  // The entry answers a one-byte logical: the upper bytes are not its.
  return put && (put(list, index, item.Bytes) & 0xFF) != 0;
}

// The cast keeps separators from 0x80 up positive: 0xA7 is passed as 167, not as -89.
std::int32_t EnvSLFill(DWORD_PTR list, const char* text, char separator) {
  auto fill = PluginProcAs<EnvSLFillProc>("envSLFill");
  return fill ? fill(list, text ? text : "", static_cast<unsigned char>(separator)) : 0;
}

// Appends to items without clearing them. Each text is copied, cut to a short string's length,
// before the list is emptied, so no pointer into the list is kept; null items are skipped.
void TakePluginStringList(DWORD_PTR list, std::vector<std::string>& items) {
  const std::int32_t count = EnvSLGetSize(list);
  for (std::int32_t i = 0; i < count; ++i)
    if (const char* text = EnvSLGetItem(list, i)) items.push_back(std::string(CStrToShort(text).View()));
  EnvSLClear(list);
}
