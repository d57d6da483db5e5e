// Singly linked node lists for short lists built once and walked (names,
// texts, values). Every node starts with the pointer to the next node. Lists
// built with the New... functions come out in reverse order of creation;
// ListReverse puts them right.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/root_object.h"
#include "core/short_str.h"

class TListNode : public TRootObject {
public:
    TListNode *Next = nullptr;
};

// The pointer is not owned.
class TPointerNode : public TListNode {
public:
    void *Pointer = nullptr;
};

class TStringNode : public TListNode {
public:
    HeapStr Text = nullptr;
    ~TStringNode() noexcept(false) override { DisposeHeapStr(Text); }
};

class TStringValueNode : public TStringNode {
public:
    std::int32_t Value = 0;
};

class TStringFlagNode : public TStringValueNode {
public:
    std::uint8_t Flag = 0;
};

// Each returns the new head (the new node, whose Next is list), or nullptr
// when memory is short.
TStringNode *NewStringNode(const ShortStr &text, TListNode *list);
TStringNode *NewResStringNode(std::uint16_t textId, TListNode *list);
// Texts from the string table, in the given order (the item lists of
// button groups and combo boxes); the items made so far when memory is short.
TStringNode *ResTextList(std::initializer_list<std::uint16_t> ids);
TPointerNode *NewPointerNode(void *pointer, TListNode *list);
TStringValueNode *NewStringValueNode(const ShortStr &text, std::int32_t value, TListNode *list);
TStringFlagNode *NewStringFlagNode(const ShortStr &text, std::int32_t value, std::uint8_t flag, TListNode *list);
// Same text, value and next.
TStringValueNode *CloneStringValueNode(const TStringValueNode *node);

void ListAppend(TListNode *&head, TListNode *node);
std::uint16_t ListCount(const TListNode *head);
TListNode *ListReverse(TListNode *head);
// Unlinks and disposes the node; false when it is not in the list.
bool ListRemove(TListNode *&head, TListNode *node);
void ListFreeAll(TListNode *&head);

// Typed forms for holders of a derived node type.
template <class Node> void ListFreeAll(Node *&head)
{
    TListNode *h = head;
    ListFreeAll(h);
    head = nullptr;
}
