// The graph definitions file (LVW.GRF, else LV.GRF): the chart list read at
// start-up and written back at shutdown when it was changed.
//
// Layout (integers little-endian, texts a length byte and code page 866):
//   header       short text, unconverted: "Ледвик " version " Графики" CR LF
//                (versions 0 "1.5", 1 "3.0", 2 "3.1"; the program writes 2)
//   version 0:   2 ignored bytes
//   count        16-bit
//   version 0:   4 ignored bytes
//   definitions  count times:
//     version 0:  2 ignored bytes, name, items, from, to, mode, step kind
//     versions 1, 2: name, items, from, to, single, from expressions,
//                 step kind, style block (16-bit size, then min(44, size - 2)
//                 bytes of it from offset 2; size taken as unsigned 16-bit)
//   items        version 1 and 0: 2 ignored bytes; count 16-bit; version 1
//                and 0: 4 ignored bytes; per item (version 1 and 0: 2 ignored
//                bytes) name, expression, kind byte
#pragma once

#include <string>
#include <string_view>

#include "core/save_result.h"
#include "reports/chart_definitions.h"

inline constexpr int kGraphFileVersion = 2;
inline constexpr std::uint16_t kTextGraphFileMissing = 14721;

// The header short text of a version, length byte included.
std::string GraphFileHeader(int version);

enum class TGraphRead {
    Whole,         // every definition read
    Damaged,       // reading stopped at a damaged definition; earlier ones kept
    UnknownHeader, // no version's header: nothing read
};
// Reads the definitions into the list (a name already there keeps the first).
TGraphRead ReadGraphDefinitions(std::string_view bytes, TChartDefinitionList &list);
// The list as a version-2 file.
std::string WriteGraphDefinitions(const TChartDefinitionList &list);

// Start-up: reads the file once into ChartDefinitionList. False when no
// graph file was found (the caller queues the notice); the list then stays
// absent. A file that cannot be read whole is kept beside it as
// <name>.BAK, so that saving a changed list never loses it.
bool LoadChartDefinitions();
// Shutdown: writes LVW.GRF, beside the file the list was read from, when
// the list was changed; the modified flag stays set when writing failed.
TSaveResult SaveChartDefinitions();
