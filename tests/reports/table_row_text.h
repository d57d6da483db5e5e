// The texts a table view shows in one of its rows, for tests that compare
// rows as joined strings.
#pragma once

#include <string>

#include "core/list_nodes.h"
#include "core/short_str.h"
#include "reports/table_view.h"

// The row's cell texts joined by "|".
inline std::string Row(TTableView* window, int row) {
  std::string text;
  TStringValueNode* items = window->RowItems(row);
  for (TListNode* node = items; node; node = node->Next) {
    if (node != items) text += "|";
    text += HeapStrView(static_cast<TStringValueNode*>(node)->Text);
  }
  ListFreeAll(items);
  return text;
}
