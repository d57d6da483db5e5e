// The program-wide posting filter as the configuration file and the filter
// preset files keep it: its defaults, its place in the configuration file
// by version, and the preset files (".FLT" in the record filter folder, one
// "name=value" line per property, CR LF, code page 866 while conversion is
// on). The record itself is accounting/posting_filter.h.
#pragma once

#include "accounting/posting_filter.h"
#include <string_view>

#include "core/short_str.h"
#include "core/stream_base.h"

// Every field but the preset name back to its default; the period from
// the working date and the reporting period.
void ResetPostingFilter(TPostingFilter& filter);

// The configuration-file form of the version index: from 7 the record
// filter folder setting and the preset name; older versions the filter's
// own fields. False on a failed read (nothing changed then).
bool LoadPostingFilter(TPostingFilter& filter, TBaseStream& stream, int version);
// The version 7 form.
bool StorePostingFilter(const TPostingFilter& filter, TBaseStream& stream);

// The preset file: every property but the on bit. A missing, oversized or
// unreadable file loads nothing (false): a line too long or a value that
// does not read stops the reading; unknown names are skipped.
// False when a value does not read; the filter then takes what was read
// before it only with keepRead (the scripts' filter objects), else nothing.
bool LoadFilterPreset(TPostingFilter& filter, const ShortStr& path, bool keepRead = false);
bool LoadFilterPresetText(TPostingFilter& filter, std::string_view content, bool keepRead = false);
// The preset file's text of the filter, and that text written whole over
// the file (beside it first, then swapped in).
std::string FilterPresetText(const TPostingFilter& filter);
bool SaveFilterPreset(const TPostingFilter& filter, const ShortStr& path);

// A preset name as the setting keeps it: its name part unless absolute.
ShortStr PresetNameToKeep(const ShortStr& name);
// The name a chosen preset file is kept under: its name alone when it lies
// in the filter folder, else its whole path.
ShortStr FilterPresetRelativeName(const ShortStr& path);
// The name with ".FLT" added when it has none ("*.FLT" for an empty name),
// in the record filter folder unless absolute.
void FilterPresetPath(const ShortStr& name, ShortStr& out);
// The first "NONAMEn.FLT" (n from 0 to 99) with no "NONAMEn.*" in the
// filter folder; "NONAME0.FLT" when all are taken.
ShortStr FreeFilterPresetName();
