// What the run time lends the built-ins: the readers with which their
// argument loaders take operands from the byte code, and the copying of a
// compiled program's shared names into an evaluation module and back.
#pragma once

#include <string_view>

void InstallBuiltinSeams();
// Whether version text a ("1.011") is at least b; an empty a counts as the
// newest.
bool FormatVersionAtLeast(std::string_view a, std::string_view b);
