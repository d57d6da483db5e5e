// Statements with parameters (BdeQExecParams): the text around the "?"
// marks, each value as the literal it stands for, and the shape of a row of
// values (what decides the kept plain-insert form that can take them).
#pragma once

#include <string>
#include <vector>

#include "outside/bde/bde_api.h"

namespace bde {

// The text around the marks outside quotes (one piece more than marks).
std::vector<std::string> SplitAtMarks(const std::string& sql);
// Whether the value can stand in a statement at all (a number's text that is
// no number, a text with a zero byte, a missing text: no).
bool ValidParam(const BdeParam& p);
// A money amount in hundredths as plain decimal text: trailing zeros of the
// fraction dropped, no point for a whole amount ("-12.5", "3").
void AppendMoneyText(std::string& out, int64_t hundredths);
// The statement with the values written in as literals (texts quoted, quotes
// doubled). The values must be valid and as many as the marks.
std::string WriteParams(const std::vector<std::string>& pieces, const BdeParam* params);
// One letter a value: T text, N a number, - a negative number (its sign is a
// token of the statement of its own).
std::string ParamShape(const BdeParam* params, size_t count);

}  // namespace bde
