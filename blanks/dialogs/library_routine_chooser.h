// Choosing a routine of a script library: the routines that the library's
// declaration scan finds, filtered by the caller's options, in a sortable
// table of a selection dialog that answers the chosen routine.
//
// The scan knows each routine's name, result type and header line; the
// parameters, the entry kind and the second kind come with the compiler's
// import listing, so the options that filter by them (bits 16, 17, 20 to
// 22) and the signature pattern do not filter yet, and the parameter and
// second-kind columns are not shown.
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

struct TLibraryRoutineInfo {
    std::string Name;            // at most 31 characters
    std::uint8_t ResultType = 0;
    std::uint16_t Line = 0;      // the header line, from 1
};

// The routines of the library (a name or path as scripts give it), in
// library order; errors is set when the library could not be read whole.
std::vector<TLibraryRoutineInfo> ListLibraryRoutines(const std::string& library, std::uint32_t options,
                                                     const std::string& pattern, bool& errors);

// The chooser's table: the name, with option bit 23 the result type, with
// bit 2 the header line. Its sort column and direction are remembered for
// the next chooser.
class TRoutineListView : public TTableView {
public:
    TRoutineListView(TWindowBase* parent, std::string library, std::uint32_t options, std::string pattern);

    std::string Library, Pattern;
    std::uint32_t Options = 0;
    std::vector<TLibraryRoutineInfo> Entries;   // library order
    std::vector<int> Order;                     // entries by row
    bool Errors = false;
    std::vector<int> Kinds;                     // column kinds: 0 name, 1 result type, 2 line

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
