// Node lists.
#include "core/list_nodes.h"

#include <new>

#include "core/res_text.h"

namespace {

// A node whose text could not be copied is not made.
template <class Node> Node *NewTextNode(const ShortStr &text, TListNode *list)
{
    // The nothrow form gives nullptr when memory is short, which callers get instead of an
    // exception.
    Node *node = new (std::nothrow) Node;
    if (!node)
        return nullptr;
    node->Text = NewHeapStr(text.View());
    if (!node->Text) {
        // The node is not linked yet, so the caller's list is unchanged by the failure.
        DisposeObject(node);
        return nullptr;
    }
    node->Next = list;
    return node;
}

} // namespace

TStringNode *NewStringNode(const ShortStr &text, TListNode *list) { return NewTextNode<TStringNode>(text, list); }

TStringNode *NewResStringNode(std::uint16_t textId, TListNode *list)
{
    return NewStringNode(LoadResString(textId), list);
}

TStringNode *ResTextList(std::initializer_list<std::uint16_t> ids)
{
    TListNode *list = nullptr;
    // Each node goes in front, so ids 1, 2, 3 build the list 3, 2, 1, which the final reverse puts
    // right. A text that fails is left out and the loop goes on with the next.
    for (std::uint16_t id : ids)
        if (TStringNode *node = NewResStringNode(id, list))
            list = node;
    return static_cast<TStringNode *>(ListReverse(list));
}

TPointerNode *NewPointerNode(void *pointer, TListNode *list)
{
    TPointerNode *node = new (std::nothrow) TPointerNode;
    if (node) {
        node->Pointer = pointer;
        node->Next = list;
    }
    return node;
}

TStringValueNode *NewStringValueNode(const ShortStr &text, std::int32_t value, TListNode *list)
{
    TStringValueNode *node = NewTextNode<TStringValueNode>(text, list);
    // The value is set afterwards, as NewTextNode fills only the text and the link.
    if (node)
        node->Value = value;
    return node;
}

TStringFlagNode *NewStringFlagNode(const ShortStr &text, std::int32_t value, std::uint8_t flag, TListNode *list)
{
    TStringFlagNode *node = NewTextNode<TStringFlagNode>(text, list);
    if (node) {
        node->Value = value;
        node->Flag = flag;
    }
    return node;
}

TStringValueNode *CloneStringValueNode(const TStringValueNode *node)
{
    if (!node)
        return nullptr;
    // The copy has its own text but shares the rest of the list with the original, so only one of
    // the two chains may be freed with ListFreeAll. A flag node is copied as a plain value node,
    // without its Flag.
    return NewStringValueNode(ShortStr(HeapStrView(node->Text)), node->Value, node->Next);
}

// Takes head by reference because an empty list gets a new head. The node's own Next is kept, so a
// whole chain can be appended; a node already in the list would close a loop.
void ListAppend(TListNode *&head, TListNode *node)
{
    if (!head) {
        head = node;
        return;
    }
    TListNode *last = head;
    while (last->Next)
        last = last->Next;
    last->Next = node;
}

std::uint16_t ListCount(const TListNode *head)
{
    // 16 bits wide: 65536 nodes would count as 0.
    std::uint16_t count = 0;
    for (; head; head = head->Next)
        ++count;
    return count;
}

TListNode *ListReverse(TListNode *head)
{
    TListNode *reversed = nullptr;
    while (head) {
        // Saved first, because the next line overwrites the only link to the rest.
        TListNode *next = head->Next;
        head->Next = reversed;
        reversed = head;
        head = next;
    }
    return reversed;
}

bool ListRemove(TListNode *&head, TListNode *node)
{
    // link points at the pointer that leads to the current node, head included, so removing the
    // first node needs no special case.
    for (TListNode **link = &head; *link; link = &(*link)->Next) {
        if (*link == node) {
            *link = node->Next;
            DisposeObject(node);
            return true;
        }
    }
    return false;
}

void ListFreeAll(TListNode *&head)
{
    while (head) {
        // Read before the node is gone; head ends as nullptr.
        TListNode *next = head->Next;
        DisposeObject(head);
        head = next;
    }
}
