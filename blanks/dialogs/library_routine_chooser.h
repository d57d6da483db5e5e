// Choosing a routine of a script library: the routines that the library's
// declaration scan finds, filtered by the caller's options, in a sortable
// table of a selection dialog that answers the chosen routine.
//
// The routines come from compiling the library's declarations in the
// compiler's import listing mode, which knows their parameters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reports/table_view.h"


// Routine list options (bits 18 and 19 compare the result type with byte 0).
enum : std::uint32_t {
    kRoutinesNoKind9 = 1u << 16,
    kRoutinesNoKind10 = 1u << 17,
    kRoutinesNotResultType = 1u << 18,
    kRoutinesOnlyResultType = 1u << 19,
    kRoutinesNotSecondKind = 1u << 20,
    kRoutinesOnlySecondKind = 1u << 21,
    kRoutinesMatchPattern = 1u << 22,
    kRoutinesResultColumn = 1u << 23,
};
// The options of blank event handlers: no result, three text parameters.
inline constexpr std::uint32_t kBlankEventRoutines =
    kRoutinesNoKind9 | kRoutinesOnlyResultType | kRoutinesMatchPattern | kRoutinesResultColumn | (3u << 25);
inline constexpr const char* kBlankEventPattern = "sss";

struct TRoutineParameter {
    std::string Name;
    std::uint8_t Type = 0;
    bool ByReference = false;
};

struct TLibraryRoutineInfo {
    std::string Name;            // at most 31 characters
    std::string Letters;         // one letter a parameter; empty when one has none
    std::uint8_t ResultType = 0;
    std::uint8_t SecondKind = 0; // the object type of a routine bound to one
    std::uint8_t EntryKind = 10; // 9 bound to an object type, 10 plain
    std::uint16_t Line = 0;      // the header line, from 1
    std::vector<TRoutineParameter> Parameters;
};

// One letter a parameter ("v" number, "s" string, "d" date, "b" logical,
// "t" time; upper case by reference); false (and no letters) when a
// parameter has another type.
bool ParameterSignatureLetters(const std::vector<TRoutineParameter>& parameters, std::string& letters);
// "(" type name ":" name ";" ... ")", by-reference ones marked; pieces past
// 250 characters become "..."; empty without parameters.
std::string ParameterListText(const std::vector<TRoutineParameter>& parameters);
// Whether the parameters fit the pattern: "*" any, "#" any by value, "?"
// any by reference, a letter exactly that letter; the counts equal.
bool SignatureMatches(const std::vector<TRoutineParameter>& parameters, const std::string& pattern);

// The routines of the library (a name or path as scripts give it), in
// library order; errors is set when the library could not be read whole.
std::vector<TLibraryRoutineInfo> ListLibraryRoutines(const std::string& library, std::uint32_t options,
                                                     const std::string& pattern, bool& errors);

// The chooser's table: the name, with option bit 1 the parameters, with
// bit 23 the result type, with bit 0 the second kind, with bit 2 the header
// line. Its sort column and direction are remembered for
// the next chooser.
class TRoutineListView : public TTableView {
public:
    TRoutineListView(TWindowBase* parent, std::string library, std::uint32_t options, std::string pattern);

    std::string Library, Pattern;
    std::uint32_t Options = 0;
    std::vector<TLibraryRoutineInfo> Entries;   // library order
    std::vector<int> Order;                     // entries by row
    bool Errors = false;
    std::vector<int> Kinds;                     // column kinds (kColumn...)
    enum { kColumnName, kColumnParameters, kColumnResult, kColumnSecondKind, kColumnLine };

    int RowCount() override;
    int ColumnCount() override;
    TStringValueNode* RowItems(int row) override;
    bool LoadData() override;
    bool CommandEnabled(std::uint16_t command) override;

    const TLibraryRoutineInfo* RoutineOfRow(int row) const;
    // The row of the routine whose line is nearest at or before the line,
    // else the nearest after it; 0 for line 0.
    int RowNearLine(std::uint16_t line) const;
};

// Runs the chooser; true on OK with a routine chosen. line: start on the
// routine nearest at or before that line (0: the first).
bool RunLibraryFunctionDialog(TWindowBase* owner, const std::string& library, std::uint32_t options,
                              TLibraryRoutineInfo& info, std::uint16_t line, const std::string& pattern);

// The chooser as the fields run it; tests point it at their own.
using LibraryRoutineChooser = bool (*)(TWindowBase* owner, const std::string& library, std::uint32_t options,
                                       TLibraryRoutineInfo& info, std::uint16_t line, const std::string& pattern);
extern LibraryRoutineChooser ChooseLibraryRoutine;
