// The pages of a print script rendered as text: the script's texts at
// their columns and lines, frames drawn with "+", "-" and "|" under them,
// a new page at each page break.
#pragma once

#include <string>
#include <vector>

#include "outside/lvprint/print_script.h"

struct TTextPage {
    int FirstLine = 1;               // the script's line of the first row
    std::vector<std::string> Rows;   // right-trimmed
};

std::vector<TTextPage> RenderTextPages(const TPrintScript& script);
// The printout file's text (code page 1251, CR LF lines): a heading with
// the description, the application, orientation, margins and scale, then
// the pages, each after a form feed.
std::string PrintoutText(const TPrintScript& script, const std::string& application);
