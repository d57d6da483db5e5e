// Name items, text lists and their conversions.
#include "script/runtime/name_items.h"

#include <algorithm>
#include <cstring>

#include "core/text_ops.h"

namespace {

std::string_view CountedView(const void* p)
{
    return HeapStrView(static_cast<HeapStr>(const_cast<void*>(p)));
}

constexpr std::int32_t kPieceLength = ShortStr::MaxLength;

// Takes the new item back when the list did not accept it: an unchanged Count after InsertAt is
// the sign of that, and without the disposal the item would belong to nobody.
bool AddPiece(TNameList* list, std::string_view piece)
{
    TNameItem* item = CreateNameItem(piece);
    if (item == nullptr)
        return false;
    const std::int32_t before = list->Count;
    list->InsertAt(list->Count, item);
    if (list->Count == before) {
        DisposeObject(item);
        return false;
    }
    return true;
}

// A text longer than 255 bytes becomes several items.
bool AddLongPiece(TNameList* list, std::string_view piece)
{
    // The body runs before the test, so an empty piece still makes one item; SplitText counts on
    // this for empty lines at the end. A piece of 600 bytes is added as 255, 255 and 90.
    do {
        if (!AddPiece(list, piece.substr(0, kPieceLength)))
            return false;
        // remove_prefix must not be asked for more than the view holds, so the last, shorter part
        // is removed by its own size.
        piece.remove_prefix(piece.size() < size_t(kPieceLength) ? piece.size() : size_t(kPieceLength));
    } while (!piece.empty());
    return true;
}

}  // namespace

int CompareCountedPaths(const void* a, const void* b)
{
    return ComparePaths(ShortStr(CountedView(a)), ShortStr(CountedView(b)));
}

TNamedList::~TNamedList() noexcept(false)
{
    DisposeObject(Lines);
    DisposeHeapStr(Name);
}

const void* TNamedItemList::KeyOfItem(void* item)
{
    // Both item kinds keep the name first.
    if (auto* text = dynamic_cast<TNamedText*>(static_cast<TRootObject*>(item)))
        return text->Name;
    return static_cast<TNamedList*>(static_cast<TRootObject*>(item))->Name;
}

TNameItem* CreateNameItem(std::string_view text)
{
    auto* item = new (std::nothrow) TNameItem;
    if (item == nullptr)
        return nullptr;
    item->Text = NewHeapStr(text.substr(0, ShortStr::MaxLength));
    // The return below relies on DisposeObject setting item to nullptr; the other Create functions
    // here end in the same way.
    if (item->Text == nullptr)
        DisposeObject(item);
    return item;
}

TNameItem* CreateNameItemFromBytes(const void* address, std::int32_t count)
{
    // A negative count has to go before the cast to size_t, where -1 would become a huge length.
    if (count < 0)
        count = 0;
    if (count > ShortStr::MaxLength)
        count = ShortStr::MaxLength;
    return CreateNameItem(std::string_view(static_cast<const char*>(address), size_t(count)));
}

TNumberedName* CreateNumberedName(std::string_view text, std::int32_t number)
{
    auto* item = new (std::nothrow) TNumberedName;
    if (item == nullptr)
        return nullptr;
    item->Number = number;
    item->Text = NewHeapStr(text.substr(0, ShortStr::MaxLength));
    if (item->Text == nullptr)
        DisposeObject(item);
    return item;
}

TNamedText* CreateNamedText(std::string_view name, std::string_view value)
{
    auto* item = new (std::nothrow) TNamedText;
    if (item == nullptr)
        return nullptr;
    item->Name = NewHeapStr(name.substr(0, ShortStr::MaxLength));
    item->Value = NewHeapStr(value.substr(0, ShortStr::MaxLength));
    if (item->Name == nullptr || item->Value == nullptr)
        DisposeObject(item);
    return item;
}

TNamedList* CreateNamedList(std::string_view name)
{
    auto* item = new (std::nothrow) TNamedList;
    if (item == nullptr)
        return nullptr;
    item->Name = NewHeapStr(name.substr(0, ShortStr::MaxLength));
    item->Lines = new (std::nothrow) TNameList(5, 5);
    if (item->Name == nullptr || item->Lines == nullptr)
        DisposeObject(item);
    return item;
}

void AddTextIfAbsent(TTextList* list, std::string_view text)
{
    if (!IsValidPointer(list))
        return;
    // When the text is absent, the search leaves in index the place where it belongs, and InsertAt
    // below uses it. The list must not change between the two, or the sort order breaks.
    std::int32_t index = 0;
    if (FindText(list, text, index))
        return;
    HeapStr copy = NewHeapStr(text.substr(0, ShortStr::MaxLength));
    if (copy == nullptr)
        return;
    const std::int32_t before = list->Count;
    list->InsertAt(index, copy);
    if (list->Count == before)
        DisposeHeapStr(copy);
}

bool FindText(TSortedItemCollection* list, std::string_view key, std::int32_t& index)
{
    index = 0;
    if (!IsValidPointer(list))
        return false;
    // The lists compare counted texts, so the key needs a length byte in front; the ShortStr
    // supplies it and must live until LocateKey returns.
    const ShortStr counted(key);
    return list->LocateKey(counted.Raw(), index);
}

void RemoveListItem(TItemCollection* list, void* item)
{
    if (!IsValidPointer(list))
        return;
    const std::int32_t index = list->FindIndex(item);
    if (index >= 0)
        list->RemoveAt(index);
}

bool DeleteNamedItem(TNamedItemList* list, std::string_view name)
{
    std::int32_t index = 0;
    if (!FindText(list, name, index))
        return false;
    list->FreeAt(index);
    return true;
}

char* JoinNameList(TNameList* list)
{
    if (!IsValidPointer(list))
        return nullptr;
    // The first pass adds up the lengths and the second copies, so the block is allocated once,
    // with one byte more for the closing zero. A list of empty texts gives nullptr just as an
    // allocation failure does.
    size_t total = 0;
    for (std::int32_t i = 0; i < list->Count; ++i)
        total += list->At(i)->View().size();
    if (total == 0)
        return nullptr;
    char* text = CStrAlloc(total + 1);
    if (text == nullptr)
        return nullptr;
    char* end = text;
    for (std::int32_t i = 0; i < list->Count; ++i) {
        const std::string_view piece = list->At(i)->View();
        std::memcpy(end, piece.data(), piece.size());
        end += piece.size();
    }
    *end = 0;
    return text;
}

TNameList* SplitText(std::string_view text, bool byLines)
{
    auto* list = new (std::nothrow) TNameList(10, 10);
    if (list == nullptr)
        return nullptr;
    bool ok = true;
    // By lines, "a\nb\n" is cut into "a\n", "b\n" and an empty last piece. Since the feeds stay in
    // the pieces, JoinNameList gives the same text back. An empty text makes one empty piece here
    // but no item at all in the plain mode.
    if (byLines) {
        for (;;) {
            const size_t feed = text.find('\n');
            const std::string_view piece = feed == std::string_view::npos ? text : text.substr(0, feed + 1);
            ok = AddLongPiece(list, piece);
            if (!ok || feed == std::string_view::npos)
                break;
            text.remove_prefix(feed + 1);
        }
    } else if (!text.empty()) {
        ok = AddLongPiece(list, text);
    }
    // A partly filled list is thrown away, so the caller gets the whole text or nothing.
    if (!ok)
        DisposeObject(list);
    return list;
}
