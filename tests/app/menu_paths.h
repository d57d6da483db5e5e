// A command's place in a menu as a person reads it: the captions of the
// popups down to it and its own, without the shortcut and mnemonic marks.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace menu_paths {

inline std::string PlainCaption(HMENU menu, int position) {
  char text[256] = {};
  GetMenuStringA(menu, UINT(position), text, sizeof text, MF_BYPOSITION);
  std::string caption(text);
  caption = caption.substr(0, caption.find('\t'));
  std::erase(caption, '&');
  return caption;
}

// The captions down to the command; empty when it is not in the menu.
inline std::vector<std::string> MenuPathOf(HMENU menu, UINT command) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      std::vector<std::string> path = MenuPathOf(sub, command);
      if (!path.empty()) {
        path.insert(path.begin(), PlainCaption(menu, i));
        return path;
      }
    } else if (GetMenuItemID(menu, i) == command) {
      return {PlainCaption(menu, i)};
    }
  }
  return {};
}

// Every item's path, the parts joined with the separator; "..." left out.
inline void CollectMenuPaths(HMENU menu, const std::string& above, const std::string& separator,
                             std::vector<std::string>& out) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    std::string caption = PlainCaption(menu, i);
    if (caption.size() >= 3 && caption.compare(caption.size() - 3, 3, "...") == 0) caption.resize(caption.size() - 3);
    if (caption.empty()) continue;
    const std::string path = above.empty() ? caption : above + separator + caption;
    out.push_back(path);
    if (HMENU sub = GetSubMenu(menu, i)) CollectMenuPaths(sub, path, separator, out);
  }
}

inline std::string Joined(const std::vector<std::string>& path, const std::string& separator) {
  std::string text;
  for (const std::string& part : path) text += (text.empty() ? "" : separator) + part;
  return text;
}

}  // namespace menu_paths
