// Text lists and name items: the small item types and list kinds in which
// the script subsystems keep source lines, names, list variables and
// exclusion lists, and the two conversions between a list of lines and one
// long text. Every list owns its items unless said otherwise.
//
// Keys of the sorted lists are counted texts: a length byte followed by the
// text, the layout of a HeapStr (nullptr = empty) and of ShortStr::Raw().
#pragma once

#include <cstdint>
#include <string_view>

#include "core/item_collection.h"
#include "core/short_str.h"
#include "core/sorted_item_collection.h"

// Upper-cased, "/" taken as "\" (case does not count).
int CompareCountedPaths(const void* a, const void* b);

// One copied text of at most 255 characters.
class TNameItem : public TRootObject {
public:
    HeapStr Text = nullptr;
    ~TNameItem() noexcept(false) override { DisposeHeapStr(Text); }
    std::string_view View() const { return HeapStrView(Text); }
};

// A text and a 32-bit number (the name table of a module).
class TNumberedName : public TRootObject {
public:
    HeapStr Text = nullptr;
    std::int32_t Number = 0;
    ~TNumberedName() noexcept(false) override { DisposeHeapStr(Text); }
};

// A name and a value text (text variables).
class TNamedText : public TRootObject {
public:
    HeapStr Name = nullptr;
    HeapStr Value = nullptr;
    ~TNamedText() noexcept(false) override
    {
        DisposeHeapStr(Value);
        DisposeHeapStr(Name);
    }
};

class TNameList;

// A name and its list of lines (list variables).
class TNamedList : public TRootObject {
public:
    HeapStr Name = nullptr;
    TNameList* Lines = nullptr;
    ~TNamedList() noexcept(false) override;
};

// Insertion order, no keys: source lines, lines of list variables, command
// line arguments. Items are TNameItem.
class TNameList : public TItemCollection {
public:
    using TItemCollection::TItemCollection;
    TNameItem* At(std::int32_t index) { return static_cast<TNameItem*>(ItemAt(index)); }
};

// Sorted by text, byte for byte, items TNameItem, no duplicates: array
// names, the trace exclusion list, name lists of the compiler.
class TSortedNameList : public TSortedItemCollection {
public:
    using TSortedItemCollection::TSortedItemCollection;
    int CompareKeys(const void* a, const void* b) override { return CompareCountedTexts(a, b); }
    const void* KeyOfItem(void* item) override { return static_cast<TNameItem*>(item)->Text; }
    TNameItem* At(std::int32_t index) { return static_cast<TNameItem*>(ItemAt(index)); }
};

// Sorted by text as paths (case does not count): file lists of batch
// compilation.
class TSortedPathList : public TSortedNameList {
public:
    using TSortedNameList::TSortedNameList;
    int CompareKeys(const void* a, const void* b) override { return CompareCountedPaths(a, b); }
};

// Sorted by name, byte for byte; items TNamedText or TNamedList (anything
// whose first field after the object header is the name): the two lists of
// the run's variable store.
class TNamedItemList : public TSortedItemCollection {
public:
    using TSortedItemCollection::TSortedItemCollection;
    int CompareKeys(const void* a, const void* b) override { return CompareCountedTexts(a, b); }
    const void* KeyOfItem(void* item) override;
};

// Sorted bare HeapStr items, byte for byte; disposing an item frees the
// text: overridden built-in names of a module.
class TTextList : public TSortedItemCollection {
public:
    using TSortedItemCollection::TSortedItemCollection;
    ~TTextList() noexcept(false) override { FreeAllItems(); }
    int CompareKeys(const void* a, const void* b) override { return CompareCountedTexts(a, b); }
    void DisposeItem(void* item) override
    {
        HeapStr text = static_cast<HeapStr>(item);
        DisposeHeapStr(text);
    }
};

// nullptr when memory is short.
TNameItem* CreateNameItem(std::string_view text);
// Copies count bytes (at most 255) as the text.
TNameItem* CreateNameItemFromBytes(const void* address, std::int32_t count);
TNumberedName* CreateNumberedName(std::string_view text, std::int32_t number);
TNamedText* CreateNamedText(std::string_view name, std::string_view value);
TNamedList* CreateNamedList(std::string_view name);

// Inserts a copy of the text at its sorted place unless an equal one is
// there.
void AddTextIfAbsent(TTextList* list, std::string_view text);
// Search of a sorted list (any of the kinds above) by a text.
bool FindText(TSortedItemCollection* list, std::string_view key, std::int32_t& index);
// Removes the item (by identity) without freeing it.
void RemoveListItem(TItemCollection* list, void* item);
// Removes and frees the item of that name.
bool DeleteNamedItem(TNamedItemList* list, std::string_view name);
// All texts concatenated; nullptr when the list is not valid or the total is
// empty. The caller frees it with CStrFree.
char* JoinNameList(TNameList* list);
// Cuts a text into items of at most 255 bytes: by lines after every line
// feed (the feed stays with its line; the end gives a last, possibly empty,
// item), or plainly every 255 bytes. nullptr when memory is short.
TNameList* SplitText(std::string_view text, bool byLines);
