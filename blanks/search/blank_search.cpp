// The searchable texts of a blank, their place texts and the provider table
// through which the find control reads blank files.
#include "blanks/search/blank_search.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "blanks/elements/button_element.h"
#include "blanks/elements/chart_element.h"
#include "blanks/elements/checkbox_element.h"
#include "blanks/elements/image_element.h"
#include "blanks/model/blank_model.h"
#include "blanks/model/field_element.h"
#include "blanks/viewer/view_factory.h"
#include "core/res_text.h"

namespace {

// Lists a blank's texts as numbered kinds of items and hands them one by one to the find control
// through a table of callbacks. Opening creates a context and loads all items at once; the control
// then asks for the place and text of the current item, and a text request with step 2 moves on.
// Closing deletes the context. Place texts are built by FoundPlaceText and read back by
// ParseFoundPlace, so the two must stay in step.
constexpr std::uint8_t kItemTitle = 1, kItemPart = 2, kItemIdent = 3, kItemFile = 4, kItemLine = 5,
                       kItemElement = 6, kItemFormula = 7;
// The control's request names this category for blank files.
constexpr wchar_t kBlankCategory[] = L"blank";

std::string PlaceWord(int kind)
{
    // The seven words must stay consecutive in the resources and in kind order: kind 1 loads text
    // 15165, kind 7 loads 15171.
    return std::string(LoadResString(static_cast<std::uint16_t>(kTextFirstPlaceWord + kind - 1)).View());
}

std::string Trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

bool WholeNumber(const std::string& text, std::int32_t& number)
{
    // Nine digits at most keep the value within 32 bits, so stoi cannot throw. Signs and blanks
    // are refused, and number is unchanged on failure.
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    number = std::stoi(text);
    return true;
}

// Appends items to a list it only refers to, so the list must outlive the sink. Texts and names
// are copied into each item.
class TItemSink {
public:
    explicit TItemSink(TSearchItems& items) : items_(items) {}
    void Add(std::uint8_t kind, std::string_view text, std::int32_t number = 0, std::string_view name = {})
    {
        items_.push_back({kind, number, std::string(name), std::string(text)});
    }
    void AddIfAny(std::uint8_t kind, std::string_view text)
    {
        if (!text.empty())
            Add(kind, text);
    }
    void AddVariants(std::uint8_t kind, std::string_view text)
    {
        std::string first, second;
        SplitAtTilde(text, first, second);
        // The first variant is added even when it is empty; the second only when it has text.
        Add(kind, first);
        AddIfAny(kind, second);
    }
    // The element's texts under its name; empty ones after the first are
    // left out.
    void AddElement(std::string_view name, std::initializer_list<std::string_view> more)
    {
        // The name is itself a searchable text, so an element gives at least this one item.
        Add(kItemElement, name, 0, name);
        for (std::string_view text : more)
            if (!text.empty())
                Add(kItemElement, text, 0, name);
    }

private:
    TSearchItems& items_;
};

std::wstring Wide(const std::string& text)
{
    if (text.empty())
        return {};
    // One byte yields at most one UTF-16 unit, so the byte count is enough room. A failed
    // conversion returns length 0 and ends as an empty text.
    std::wstring wide(text.size(), L'\0');
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                           static_cast<int>(wide.size()));
    wide.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return wide;
}

std::string Ansi(const wchar_t* text)
{
    if (text == nullptr || *text == 0)
        return {};
    // Passing -1 makes the size include the closing nul, which the resize below drops again. Size
    // 1 is therefore an empty text and 0 a failure.
    const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string ansi(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, ansi.data(), size, nullptr, nullptr);
    ansi.resize(static_cast<std::size_t>(size - 1));
    return ansi;
}

// Copies at most size characters into the zero-filled buffer; the count.
template <class Char>
int CopyCut(const std::basic_string<Char>& text, Char* buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    // A text that fills the buffer gets no closing nul, so the caller must rely on the returned
    // count. With size 4, "abcdef" leaves "abcd" and returns 4.
    std::fill(buffer, buffer + size, Char(0));
    const int length = std::min(static_cast<int>(text.size()), size);
    std::copy(text.begin(), text.begin() + length, buffer);
    return length;
}

TBlankSearchContext* ContextOf(void* context) { return static_cast<TBlankSearchContext*>(context); }

void* WINAPI SearchProviderOpen(const TSeekOpenRequest* request)
{
    // Requests for another category get null, as do those without a file or key.
    if (request == nullptr || request->File == nullptr || request->Key == nullptr ||
        std::wcscmp(request->Key, kBlankCategory) != 0)
        return nullptr;
    // Exceptions must not cross the callback boundary into the control, so every failure ends as a
    // null context.
    try {
        std::unique_ptr<TBlankSearchContext> context = TBlankSearchContext::Create(Ansi(request->File), request->Flags);
        if (!context || !context->Load())
            return nullptr;
        // Ownership passes to the control here and ends in SearchProviderClose.
        return context.release();
    } catch (...) {
        return nullptr;  // a blank that cannot be listed is skipped
    }
}

void WINAPI SearchProviderClose(void* context) { delete ContextOf(context); }

BOOL WINAPI SearchProviderAtEnd(void* context, int question)
{
    return context != nullptr && ContextOf(context)->AtEnd(question) ? 1 : 0;
}

int WINAPI SearchProviderPlace(void* context, wchar_t* buffer, int size)
{
    std::string place;
    // The place belongs to the current item, so it must be asked for before the text call with
    // step 2 that moves on.
    if (context == nullptr || !ContextOf(context)->Place(place))
        return 0;
    return CopyCut(Wide(place), buffer, size);
}

int WINAPI SearchProviderTextA(void* context, int step, char* buffer, int size)
{
    std::string text;
    // The step is taken even if the buffer is missing or too small, so a cut text cannot be
    // continued after step 2. The wide variant shares the same position; using step 2 in both
    // would advance twice.
    if (context == nullptr || !ContextOf(context)->Text(step, text))
        return 0;
    return CopyCut(text, buffer, size);
}

int WINAPI SearchProviderTextW(void* context, int step, wchar_t* buffer, int size)
{
    std::string text;
    if (context == nullptr || !ContextOf(context)->Text(step, text))
        return 0;
    return CopyCut(Wide(text), buffer, size);
}

const TSeekProvider kBlankSearchProvider{-1,
                                         &SearchProviderOpen,
                                         &SearchProviderClose,
                                         &SearchProviderAtEnd,
                                         &SearchProviderPlace,
                                         &SearchProviderTextA,
                                         &SearchProviderTextW};

}  // namespace

std::string FoundPlaceText(const TSearchItem& item)
{
    std::string text = PlaceWord(item.Kind);
    if (item.Kind == kItemLine || item.Kind == kItemFormula)
        text += ":" + std::to_string(item.Number);
    else if (item.Kind == kItemElement)
        text += ":" + item.Name;
    return text;
}

int ParseFoundPlace(const std::string& place, std::int32_t& number, std::string& name)
{
    number = 0;
    name.clear();
    std::vector<std::string> words;
    for (std::size_t at = 0; at < place.size();) {
        const std::size_t colon = place.find(':', at);
        const std::size_t end = colon == std::string::npos ? place.size() : colon;
        // Empty pieces between colons are dropped, so a word followed by a bare colon counts as
        // one word.
        if (end > at)
            words.push_back(Trimmed(std::string_view(place).substr(at, end - at)));
        at = end + 1;
    }
    if (words.empty() || words.size() > 2)
        return 0;
    if (words.size() == 1) {
        // Only kinds 1 to 4 stand alone. A line, formula or element word without its second part
        // is no place and gives 0.
        for (int kind = kItemTitle; kind <= kItemFile; ++kind)
            if (words[0] == PlaceWord(kind))
                return kind;
        return 0;
    }
    // The element name is taken as it is after trimming, without checking that such an element
    // exists.
    if (words[0] == PlaceWord(kItemElement)) {
        name = words[1];
        return kItemElement;
    }
    // Both kinds need a plain number after the word; "12a" is refused and ends in 0.
    for (int kind : {kItemLine, kItemFormula})
        if (words[0] == PlaceWord(kind) && WholeNumber(words[1], number))
            return kind;
    number = 0;
    return 0;
}

void EnumBlankSearchTexts(const TBlankModel& blank, TSearchItems& items)
{
    // The order of these calls is the order in which the control meets the texts. Items are
    // appended, so the caller provides an empty list if it wants only this blank.
    TItemSink sink(items);
    const TBlankHeader& header = blank.Header;
    sink.AddVariants(kItemTitle, header.Title.Text());
    sink.AddVariants(kItemPart, header.Part.Text());
    sink.AddIfAny(kItemFile, header.Archive.Text());
    sink.AddIfAny(kItemFile, header.SetupProgram);
    sink.AddIfAny(kItemFile, header.HelpFile);
    sink.AddIfAny(kItemIdent, header.FirstIdent.Text());
    for (const TTextLine& ident : header.Idents)
        sink.AddIfAny(kItemIdent, ident.Text());

    // Empty lines are listed too, and numbers count from 1: the item for Lines[0] carries 1.
    for (std::size_t i = 0; i < blank.Lines.size(); ++i)
        sink.Add(kItemLine, blank.Lines[i].Text(), static_cast<std::int32_t>(i + 1));

    // The first text given for each element also serves as its name in the place text. Elements of
    // other types add nothing.
    for (const auto& element : blank.Elements) {
        if (const auto* field = dynamic_cast<const TFieldElement*>(element.get()))
            sink.AddElement(field->Source, {field->Comment.Text(), field->Library, field->Function});
        else if (const auto* chart = dynamic_cast<const TChartElement*>(element.get()))
            sink.AddElement(ChartElementVariable(chart), {});
        else if (const auto* image = dynamic_cast<const TImageElement*>(element.get()))
            sink.AddElement(ImageStoredFileName(*image).View(), {});
        else if (const auto* button = dynamic_cast<const TButtonElement*>(element.get()))
            sink.AddElement(button->Name.Text(),
                            {button->Text.Text(), button->Comment.Text(), button->EventName.Text()});
        else if (const auto* box = dynamic_cast<const TCheckboxElement*>(element.get()))
            sink.AddElement(box->Variable.Text(), {box->Text.Text(), box->Comment.Text(), box->EventName.Text()});
    }

    for (std::size_t i = 0; i < blank.Formulae.size(); ++i)
        sink.Add(kItemFormula, blank.Formulae[i].Text(), static_cast<std::int32_t>(i + 1));
}

std::unique_ptr<TBlankSearchContext> TBlankSearchContext::Create(const std::string& fileName, std::uint32_t flags)
{
    // Only bit 0 counts: flags 3 give a context, flags 2 give null.
    if ((flags & 1) == 0)
        return nullptr;
    return std::unique_ptr<TBlankSearchContext>(new TBlankSearchContext(fileName, flags));
}

bool TBlankSearchContext::Load()
{
    // The items hold their own copies of the texts, so they do not depend on the view afterwards.
    // Index is not reset here, and a second call would append the texts again.
    return RunOverBlank(FileName, [this](TBlankDocView& view, void*) { EnumBlankSearchTexts(view.Blank, Items); });
}

// Other questions get false even when the items are used up.
bool TBlankSearchContext::AtEnd(int question) const { return question == 1 && Index >= Items.size(); }

bool TBlankSearchContext::Place(std::string& text) const
{
    if (Index >= Items.size())
        return false;
    text = FoundPlaceText(Items[Index]);
    return true;
}

bool TBlankSearchContext::Text(int step, std::string& text)
{
    if (Index >= Items.size())
        return false;
    text = Items[Index].Text;
    // Any step other than 2 leaves the position alone, so the same text can be read repeatedly.
    if (step == 2)
        ++Index;
    return true;
}

const TSeekProvider& BlankSearchProvider() { return kBlankSearchProvider; }
