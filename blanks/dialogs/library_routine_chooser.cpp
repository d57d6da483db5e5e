// The library routine chooser.
#include "blanks/dialogs/library_routine_chooser.h"

#include <windows.h>

#include <algorithm>

#include "accounting/typed_value.h"
#include "reports/table_window.h"
#include "core/list_nodes.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/compiler/compiler.h"
#include "script/compiler/lexer.h"
#include "script/compiler/library_import.h"
#include "script/runtime/script_host.h"
#include "script/runtime/script_messages.h"
#include "ui/dialog_utils.h"
#include "ui/select_dialog.h"

namespace {

enum : std::uint16_t {
    kTextChooserTitle = 14890,
    kTextColumnName = 14891,
    kTextColumnResult = 14892,
    kTextColumnLine = 22187,
    kTextColumnParameters = 22185,
    kTextColumnSecondKind = 22186,
    kTextByReference = 17129,
};
constexpr std::int16_t kChooserHelpContext = 4206;
constexpr std::int32_t kErrorCell = tcRed;

// The sort of the last chooser: the column kind (-1: none) and direction.
int RememberedSortKind = -1;
// This has a meaning while RememberedSortKind is not -1. LoadData writes both values and the
// constructor of the next TRoutineListView reads them.
bool RememberedDescending = false;

// The file part of a library name or path.
std::string LibraryFilePart(const std::string& library)
{
    // The colon counts as a separator too, so "C:\LIB\A" and "C:A" both give "A". A name without a
    // separator comes back whole.
    const auto cut = library.find_last_of("\\/:");
    return cut == std::string::npos ? library : library.substr(cut + 1);
}

// Text order of code page 1251: bytes compared unsigned.
bool TextBefore(const std::string& a, const std::string& b)
{
    // Where char is signed, the bytes from 0x80 up are negative and would sort before the Latin
    // letters, so both sides are cast first.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

std::string TypeName(std::uint8_t type)
{
    // A type whose name id is 0 is shown as "-", so its cell does not look like missing data.
    const std::uint16_t id = TypeNameId(ValueType(type));
    return id != 0 ? LoadResString(id).Str() : std::string("-");
}

// The same text is drawn in the table and used as the sort key in LoadData, so a change to the
// wording of a cell also changes the order of the rows. The line is the exception, as LoadData
// compares it as a number.
std::string RoutineCellText(const TLibraryRoutineInfo& routine, int kind)
{
    switch (kind) {
    case TRoutineListView::kColumnName: return routine.Name;
    case TRoutineListView::kColumnParameters: return ParameterListText(routine.Parameters);
    case TRoutineListView::kColumnResult: return TypeName(routine.ResultType);
    case TRoutineListView::kColumnSecondKind: return TypeName(routine.SecondKind);
    default: return std::to_string(routine.Line);
    }
}

// What the chooser lists.
struct TRoutineRequest {
    // The request reaches MakeList as an untyped pointer. It lives in the frame of
    // RunLibraryFunctionDialog, which outlasts the run of the dialog.
    std::string Library, Pattern;
    std::uint32_t Options = 0;
};

class TRoutineChooser : public TSelectDialog {
public:
    TRoutineChooser(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                    std::uint8_t barKind, void* argument, bool withButtons, TLibraryRoutineInfo* chosen,
                    std::uint16_t line)
        : TSelectDialog(parent, templateName, width, height, title, barKind, argument, withButtons),
          Chosen(chosen), Line(line)
    {
        HelpContext = kChooserHelpContext;
    }

    // Borrowed from RunLibraryFunctionDialog. CanClose writes it, and an empty name there means
    // that nothing was chosen.
    TLibraryRoutineInfo* Chosen;
    std::uint16_t Line;
    TRoutineListView* View = nullptr;

    TWindow* MakeList(void* argument) override
    {
        auto* window = TTableWindow::CreateEmbedded<TMadeTableWindow>(
            this, argument, [](TTableWindow& list, void* owner) -> TTableView* {
                // The cast must name the very type whose address RunLibraryFunctionDialog passes
                // on, since the compiler cannot check it through the void pointer. The view takes
                // copies of the strings.
                const auto& request = *static_cast<const TRoutineRequest*>(owner);
                return new (std::nothrow) TRoutineListView(&list, request.Library, request.Options, request.Pattern);
            });
        View = window != nullptr ? static_cast<TRoutineListView*>(window->View) : nullptr;
        return window;
    }

    SIZE ListExtent(TWindow* list, int rows) override
    {
        return static_cast<TTableWindow*>(list)->EmbeddedSize(rows);
    }

    void SetupControls() override
    {
        TSelectDialog::SetupControls();
        // RowNearLine searches Order, which stays empty until the data is loaded, so the reload
        // has to come before the move to the starting row.
        TableViewReload(View);
        TableViewGoTo(View, 0, View->RowNearLine(Line));
    }

    bool CanClose() override
    {
        if (!TSelectDialog::CanClose())
            return false;
        // With no row under the cursor, as in an empty list, the routine is null and Chosen keeps
        // its empty name.
        if (const TLibraryRoutineInfo* routine = View->RoutineOfRow(View->CurRow))
            *Chosen = *routine;
        return true;
    }
};

}  // namespace

TRoutineListView::TRoutineListView(TWindowBase* parent, std::string library, std::uint32_t options,
                                   std::string pattern)
    : TTableView(parent, tvsVertLines | tvsHorzLines | tvsRowCursor), Library(std::move(library)),
      Pattern(std::move(pattern)), Options(options)
{
    ViewKind = 2;
    // Kinds maps a column position to a column kind, in display order. The name is added without a
    // condition, so there is at least one column. Bit 1 with bit 23, for example, gives name,
    // parameters, result.
    Kinds.push_back(kColumnName);
    if (options & 0x02)
        Kinds.push_back(kColumnParameters);
    if (options & kRoutinesResultColumn)
        Kinds.push_back(kColumnResult);
    if (options & 0x01)
        Kinds.push_back(kColumnSecondKind);
    if (options & 0x04)
        Kinds.push_back(kColumnLine);
    // The sort is remembered by kind, not by position, because positions depend on the options:
    // the result column is at 1 without the parameters column and at 2 with it. A remembered -1
    // matches no kind.
    const auto at = std::find(Kinds.begin(), Kinds.end(), RememberedSortKind);
    if (at != Kinds.end()) {
        SortColumn = int(at - Kinds.begin());
        SortDescending = RememberedDescending;
    }
}

int TRoutineListView::RowCount() { return int(Order.size()); }
int TRoutineListView::ColumnCount() { return int(Kinds.size()); }

const TLibraryRoutineInfo* TRoutineListView::RoutineOfRow(int row) const
{
    // A row goes through Order to its place in Entries. The pointer holds until the next LoadData,
    // which replaces Entries.
    return row >= 0 && row < int(Order.size()) ? &Entries[std::size_t(Order[std::size_t(row)])] : nullptr;
}

int TRoutineListView::RowNearLine(std::uint16_t line) const
{
    if (line == 0)
        return 0;
    int before = -1, after = -1;
    for (int row = 0; row < int(Order.size()); ++row) {
        const std::uint16_t at = RoutineOfRow(row)->Line;
        if (at <= line && (before < 0 || at > RoutineOfRow(before)->Line))
            before = row;
        if (at > line && (after < 0 || at < RoutineOfRow(after)->Line))
            after = row;
    }
    // In an empty list both candidates are still -1, and the maximum turns that into row 0.
    return before >= 0 ? before : std::max(after, 0);
}

TStringValueNode* TRoutineListView::RowItems(int row)
{
    std::vector<std::string> texts;
    std::vector<std::int32_t> values;
    if (row == kHeaderRow) {
        // Both arrays are indexed by column kind, so their order must follow the kColumn
        // enumeration.
        static constexpr std::uint16_t kTitles[] = {kTextColumnName, kTextColumnParameters, kTextColumnResult,
                                                     kTextColumnSecondKind, kTextColumnLine};
        static constexpr std::int32_t kWidths[] = {31, 40, 15, 15, tcRight | 7};
        // The parameters take the free width when shown, else the name.
        const int stretched = (Options & 0x02) ? kColumnParameters : kColumnName;
        for (int kind : Kinds) {
            texts.push_back(LoadResString(kTitles[kind]).Str());
            values.push_back(kWidths[kind] | (kind == stretched ? tcStretch : 0));
        }
    } else {
        const TLibraryRoutineInfo* routine = RoutineOfRow(row);
        if (routine == nullptr)
            return nullptr;
        for (int kind : Kinds) {
            texts.push_back(RoutineCellText(*routine, kind));
            // Errors describes the listing as a whole, so every row is coloured, not just the
            // routine near the trouble.
            values.push_back(Errors ? kErrorCell : 0);
        }
    }
    TListNode* list = nullptr;
    // The nodes are made from the last column to the first, each put in front of the list so far,
    // which leaves the list in column order.
    for (std::size_t i = texts.size(); i-- > 0;)
        if (TListNode* node = NewStringValueNode(ShortStr(texts[i]), values[i], list))
            list = node;
    return static_cast<TStringValueNode*>(list);
}

bool TRoutineListView::LoadData()
{
    // ListLibraryRoutines sets the flag but does not clear it, so a reload after an error has to
    // start from false.
    Errors = false;
    Entries = ListLibraryRoutines(Library, Options, Pattern, Errors);
    Order.resize(Entries.size());
    for (std::size_t i = 0; i < Order.size(); ++i)
        Order[i] = int(i);
    // Cleared first, so a list loaded without a valid sort column makes the next chooser start
    // unsorted as well.
    RememberedSortKind = -1;
    if (SortColumn >= 0 && SortColumn < int(Kinds.size())) {
        const int kind = Kinds[std::size_t(SortColumn)];
        auto less = [&](int a, int b) {
            const TLibraryRoutineInfo& x = Entries[std::size_t(a)];
            const TLibraryRoutineInfo& y = Entries[std::size_t(b)];
            if (kind == kColumnLine)
                return x.Line < y.Line;
            return TextBefore(RoutineCellText(x, kind), RoutineCellText(y, kind));
        };
        // Sorting downwards swaps the arguments. Negating the comparison would call equal routines
        // smaller than each other, which std::stable_sort does not allow. Equal keys keep library
        // order in both directions.
        std::stable_sort(Order.begin(), Order.end(),
                         [&](int a, int b) { return SortDescending ? less(b, a) : less(a, b); });
        RememberedSortKind = kind;
        RememberedDescending = SortDescending;
    }
    return true;
}

bool TRoutineListView::CommandEnabled(std::uint16_t command)
{
    // The sort commands are offered whatever the base class says about them.
    if (command == cmSortAscending || command == cmSortDescending)
        return true;
    return TTableView::CommandEnabled(command);
}

bool ParameterSignatureLetters(const std::vector<TRoutineParameter>& parameters, std::string& letters)
{
    letters.clear();
    for (const TRoutineParameter& parameter : parameters) {
        char letter = 0;
        switch (parameter.Type) {
        case 1: letter = 'v'; break;
        case 2: letter = 's'; break;
        case 3: letter = 'd'; break;
        case 4: letter = 'b'; break;
        case 7: letter = 't'; break;
        // One parameter without a letter empties the whole signature. A routine without parameters
        // has empty letters too, so only the return value tells the two cases apart.
        default: letters.clear(); return false;
        }
        // The shift to upper case marks a parameter taken by reference: a string gives "s" by
        // value and "S" by reference.
        letters += parameter.ByReference ? char(letter - 'a' + 'A') : letter;
    }
    return true;
}

std::string ParameterListText(const std::vector<TRoutineParameter>& parameters)
{
    if (parameters.empty())
        return {};
    constexpr std::size_t kLimit = 250;
    std::string text = "(";
    for (const TRoutineParameter& parameter : parameters) {
        std::string piece;
        if (parameter.ByReference)
            piece = LoadResString(kTextByReference).Str() + " ";
        piece += TypeName(parameter.Type) + ":" + parameter.Name + ";";
        // Each piece is tested on its own. With 240 characters in place, a piece of 20 becomes
        // "...", while a following piece of 5 still fits.
        text += text.size() + piece.size() > kLimit ? std::string("...") : piece;
    }
    if (text.back() == ';')
        text.pop_back();
    return text + ")";
}

bool SignatureMatches(const std::vector<TRoutineParameter>& parameters, const std::string& pattern)
{
    std::string letters;
    // A routine with a parameter of an object type has no letters: it fits
    // no pattern, wildcards included.
    if (!ParameterSignatureLetters(parameters, letters) || pattern.size() != parameters.size())
        return false;
    // Pattern "v#?" fits the letters "vsD": the first is equal, the second is by value, the third
    // by reference. A wildcard whose condition fails drops through to the last comparison, where
    // it equals no letter and the match fails. An empty pattern fits a routine without parameters.
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char want = pattern[i];
        if (want == '*')
            continue;
        if (want == '#' && !parameters[i].ByReference)
            continue;
        if (want == '?' && parameters[i].ByReference)
            continue;
        if (want != letters[i])
            return false;
    }
    return true;
}

std::vector<TLibraryRoutineInfo> ListLibraryRoutines(const std::string& library, std::uint32_t options,
                                                     const std::string& pattern, bool& errors)
{
    std::vector<TLibraryRoutineInfo> routines;
    TCompiler* compiler = CreateCompiler(nullptr);
    if (compiler == nullptr)
        return routines;
    TLexerState lexer;
    // The import runs the same lexer and abort flag that a script or compilation under way may be
    // using, so both are saved here and put back after it.
    SaveLexerState(lexer);
    const bool abortBefore = ScriptAbortFlag;
    SetErrorListActive();
    // A failed import does not end the listing: whatever reached the symbol table is still listed,
    // with errors set.
    if (!ImportLibrary(compiler, library, ImportListing))
        errors = true;
    ClearErrorListActive();
    ScriptAbortFlag = abortBefore;
    RestoreLexerState(lexer);

    // Byte 0 holds the result type and byte 1 the second kind that the "not" and "only" options
    // compare with. kBlankEventRoutines leaves both at 0, so it keeps the routines whose result
    // type is 0.
    const auto resultType = std::uint8_t(options & 0xFF);
    const auto secondKind = std::uint8_t((options >> 8) & 0xFF);
    TSymbolTable* table = compiler->Symbols;
    for (std::int32_t i = 0; table != nullptr && i < table->Count; ++i) {
        const TSymbolEntry* entry = table->At(i);
        if (entry == nullptr || (entry->Kind != SymbolBoundRoutine && entry->Kind != SymbolRoutine))
            continue;
        if ((entry->Kind == SymbolBoundRoutine && (options & kRoutinesNoKind9)) ||
            (entry->Kind == SymbolRoutine && (options & kRoutinesNoKind10)))
            continue;
        const auto* routine = dynamic_cast<const TRoutineSymbol*>(entry->Symbol);
        // A routine entry without a routine symbol stops the scan. The routines found before it
        // are still returned.
        if (routine == nullptr) {
            errors = true;
            break;
        }
        const auto type = std::uint8_t(routine->Type);
        const auto second = std::uint8_t(routine->ObjectType);
        if (((options & kRoutinesNotResultType) && type == resultType) ||
            ((options & kRoutinesOnlyResultType) && type != resultType) ||
            ((options & kRoutinesNotSecondKind) && second == secondKind) ||
            ((options & kRoutinesOnlySecondKind) && second != secondKind))
            continue;
        TLibraryRoutineInfo info;
        // The parameters are copied before the pattern test, which works on the copied form.
        for (const TParameterSymbol& parameter : routine->Parameters)
            info.Parameters.push_back({parameter.Name, std::uint8_t(parameter.Type), parameter.ByReference});
        if ((options & kRoutinesMatchPattern) && !SignatureMatches(info.Parameters, pattern))
            continue;
        info.Name = routine->Name.substr(0, 31);
        ParameterSignatureLetters(info.Parameters, info.Letters);
        info.ResultType = type;
        info.SecondKind = second;
        info.EntryKind = entry->Kind;
        info.Line = routine->Line;
        routines.push_back(std::move(info));
    }
    // The names and parameters in routines are copies, so nothing returned refers to the compiler
    // after this.
    DisposeObject(compiler);
    // The table is sorted by name; the chooser shows library order.
    std::stable_sort(routines.begin(), routines.end(),
                     [](const TLibraryRoutineInfo& a, const TLibraryRoutineInfo& b) { return a.Line < b.Line; });
    return routines;
}

bool RunLibraryFunctionDialog(TWindowBase* owner, const std::string& library, std::uint32_t options,
                              TLibraryRoutineInfo& info, std::uint16_t line, const std::string& pattern)
{
    // On cancel the caller is left with an empty info that carries just the starting line.
    info = TLibraryRoutineInfo();
    info.Line = line;
    const std::string name = UpperShort(ShortStr(library)).Str();
    TRoutineRequest request{name, pattern, options};
    const std::string title = LoadResString(kTextChooserTitle).Str() + " " + LibraryFilePart(name);
    TLibraryRoutineInfo chosen;
    // OK, Cancel and the selection dialog's find button.
    auto* dialog = TSelectDialog::CreateWithButtons<TRoutineChooser>(owner, &request, title.c_str(), &chosen, line);
    // OK in a list without a current routine leaves the name empty and counts as not chosen.
    if (dialog == nullptr || !ExecDialogConfirmed(dialog, nullptr) || chosen.Name.empty())
        return false;
    info = chosen;
    return true;
}

LibraryRoutineChooser ChooseLibraryRoutine = &RunLibraryFunctionDialog;
