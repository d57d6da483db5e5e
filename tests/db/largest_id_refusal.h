// The reading of a table's largest ID (SELECT MAX) refused by the engine, as
// a table held by another work place or a damaged file refuses it, while an
// object of this class lives.
#pragma once

#include <string>
#include <string_view>

#include "db/engine/bde_engine.h"

namespace largest_id_refusal {

inline std::string refusedTable;
inline decltype(bde::EngineEntries::BdeQPrepare) realPrepare = nullptr;

inline uint16_t BDEAPI Prepare(hBdeStmt statement, const char* sql)
{
    const std::string_view text = sql ? sql : "";
    if (text.starts_with("SELECT MAX(") && text.find(refusedTable) != std::string_view::npos)
        return BDE_LOCKED;
    return realPrepare(statement, sql);
}

// Refuses the readings over tables whose SQL name holds the text (every
// table when it is empty).
class TLargestIdRefused {
 public:
    explicit TLargestIdRefused(std::string table = {})
    {
        refusedTable = std::move(table);
        realPrepare = Bde().BdeQPrepare;
        Bde().BdeQPrepare = &Prepare;
    }
    ~TLargestIdRefused() { Bde().BdeQPrepare = realPrepare; }
    TLargestIdRefused(const TLargestIdRefused&) = delete;
    TLargestIdRefused& operator=(const TLargestIdRefused&) = delete;
};

}  // namespace largest_id_refusal
