// Line reader of plain text streams.
#include "blanks/editor/stream_lines.h"

#include "core/stream_base.h"

// Takes bytes up to a line end, a NUL or the end of the stream, and goes on consuming those beyond
// the limit without keeping them. Text that finishes with CR LF sets end along with its last line,
// so no extra empty line follows.
bool ReadStreamLine(TBaseStream& stream, std::string& line, bool& end)
{
    line.clear();
    end = false;
    if (stream.Position() >= stream.Size())
        return false;
    for (;;) {
        if (stream.Position() >= stream.Size()) {
            end = true;
            break;
        }
        char byte = 0;
        if (!stream.ReadOk(&byte, 1)) {
            stream.ResetStatus();
            end = true;
            break;
        }
        if (byte == '\0') {
            end = true;
            break;
        }
        if (byte == '\n')
            break;
        if (byte == '\r') {
            const std::int32_t after = stream.Position();
            char next = 0;
            // A byte after CR that is not LF belongs to the next line, so the position goes back:
            // "a", CR, "b" gives two lines.
            if (after < stream.Size() && (!stream.ReadOk(&next, 1) || next != '\n')) {
                stream.ResetStatus();
                stream.Seek(after);
            }
            break;
        }
        if (line.size() < kStreamLineLimit)
            line += byte;
    }
    if (stream.Position() >= stream.Size())
        end = true;
    return true;
}
