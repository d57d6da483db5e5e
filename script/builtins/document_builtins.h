// Built-ins with which a script writes into the filled blank it runs for:
// lines, output fields, frames, images, buttons, page breaks, copied
// blocks, field values, the focus and the measure of a text; outside a
// blank the field built-ins reach the typical operation's dialog fields.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/short_str.h"
#include "script/builtins/builtin_bodies.h"

LV_PROCEDURE(ProcInsertLines);
LV_PROCEDURE(ProcDeleteLines);
LV_PROCEDURE(ProcOutputField);
LV_PROCEDURE(ProcFrame);
LV_PROCEDURE(ProcPageBreak);
LV_PROCEDURE(ProcFocusField);
LV_PROCEDURE(ProcStyledField);
LV_PROCEDURE(ProcImage);
LV_PROCEDURE(ProcCopyLines);
LV_PROCEDURE(ProcSetField);
LV_PROCEDURE(ProcButton);
LV_PROCEDURE(ProcTextSize);
LV_FUNCTION(FnAztecBarcode);
LV_FUNCTION(FnFieldText);

// The Windows font of a font object (value type 18) and its size in
// points; false when a property is missing or unreadable.
bool FontObjectToLogFont(TScriptContext* run, void* fontObject, LOGFONTA& font, int& pointSize);

// A button caption "*^image*text": the image shown above the text;
// "*image*text" beside it; without the closing "*" the rest names the
// image and the text is empty.
void SplitButtonCaption(const ShortStr& caption, ShortStr& text, ShortStr& image, bool& imageAbove);

constexpr std::uint16_t TextLinesNotEdited = 22152;
constexpr std::uint16_t TextFrameRefused = 22153;
constexpr std::uint16_t TextPageBreakRefused = 22154;
constexpr std::uint16_t TextBlankNotFound = 14849;
constexpr std::uint16_t TextBlankExtension = 10018;
