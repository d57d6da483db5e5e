// The option bits of option lists (record lists and their views): what the
// list lets the user do and how its view behaves. Scripts set them from
// their list options; the list views read them.
#pragma once

#include <cstdint>

// Option bits.
enum : uint32_t {
  olModify = 0x01,
  olAdd = 0x02,        // and paste
  olDelete = 0x04,     // and cut
  olToggleOn = 0x08,   // state of the display toggle (174)
  olNoHost = 0x10,     // not tied to a host dialog
  olToggle = 0x20,     // 174 available; its state is remembered at destruction
  olSelect = 0x40,     // 170 and 173
  olCommand175 = 0x80,
  olCommand176 = 0x100,
  olListTitle = 0x200,  // the view's title is the host list's stored title
  olPostAdd = 0x400,
  olPostModify = 0x800,
  olPostDelete = 0x1000,
  olKeepColumn = 0x2000,  // keep the column, remember the item text; no row cursor
};
