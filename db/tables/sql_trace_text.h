// A statement as the SQL trace may write it: stored password hashes
// ("P1$<iterations>$<salt>$<hash>", wherever a statement carries one, e.g.
// a script's own statement on the users table) keep their tag and count,
// their salt and hash are masked, so that a trace file cannot be used to
// guess passwords off line.
#pragma once

#include <string>
#include <string_view>

std::string SqlForTrace(std::string_view sql);
