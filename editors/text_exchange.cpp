// Plain text formats of the text exchange.
#include "editors/text_exchange.h"

#include <algorithm>

#include "blanks/editor/stream_lines.h"
#include "blanks/model/document_model.h"
#include "core/buf_file_stream.h"
#include "core/code_page.h"

bool AppendTextLine(std::string text, std::vector<TTextLine>& lines, int index, bool expandTabs)
{
    bool kept = true;
    if (expandTabs && text.find('\t') != std::string::npos) {
        std::string expanded;
        for (char ch : text)
            expanded += ch == '\t' ? std::string(8, ' ') : std::string(1, ch);
        if (expanded.size() > kStreamLineLimit) {
            expanded.resize(kStreamLineLimit);
            kept = false;
        }
        text = std::move(expanded);
    }
    if (text.size() > kLongestTextLine) {
        text.clear();
        kept = false;
    }
    const auto at = index < 0 || static_cast<std::size_t>(index) > lines.size()
                        ? lines.end()
                        : lines.begin() + index;
    lines.insert(at, TTextLine(text));
    return kept;
}

bool ReadTextLines(TBaseStream& stream, TDocumentModel& document, bool dos, bool& cut)
{
    cut = false;
    stream.Seek(0);
    document.Clear();
    document.LongestLine = 0;
    std::string line;
    bool end = false;
    while (!end && ReadStreamLine(stream, line, end)) {
        document.LongestLine = std::max<std::int32_t>(document.LongestLine, static_cast<std::int32_t>(line.size()));
        if (dos)
            OemToAnsiBytes(line.data(), line.size());
        if (!AppendTextLine(line, document.Lines, -1, true))
            cut = true;
    }
    document.Modified = true;
    document.PackLists();
    return true;
}

bool WriteTextLines(TBaseStream& stream, const TDocumentModel& document, bool dos)
{
    stream.Seek(0);
    for (const TTextLine& line : document.Lines) {
        // The whole line and its end, whatever its length: a cut line end
        // would join it with the next line.
        std::string text = line.Text().substr(0, kStreamLineLimit);
        if (dos)
            AnsiToOemBytes(text.data(), text.size());
        text += "\r\n";
        if (!stream.WriteOk(text.data(), static_cast<std::uint16_t>(text.size())))
            return false;
    }
    stream.Truncate();
    return stream.Status == StreamOk;
}

std::unique_ptr<TTextExchange> TTextExchange::Create(TDocumentModel& document, const std::string& fileName,
                                                     std::uint16_t mode, int& openResult)
{
    openResult = orOpened;
    const ShortStr name(fileName);
    TBufFileStream* stream = TBufFileStream::Init(name, mode | FileFlagNoRetry);
    if (!stream) {
        stream = TBufFileStream::Init(name, FileModeRead | FileFlagNoRetry);
        if (stream)
            openResult = orReadOnly;
        else
            stream = TBufFileStream::Init(name, FileModeCreate | FileFlagNoRetry);
    }
    if (!stream)
        return nullptr;
    return std::unique_ptr<TTextExchange>(new TTextExchange(document, stream));
}

TTextExchange::~TTextExchange()
{
    try {
        CloseStream(Stream);
    } catch (...) {
        // A failed write-back was reported by the stream itself.
    }
}

bool TTextExchange::Run(int format)
{
    if (!Stream)
        return false;
    switch (format) {
    case xfReadWindows:
    case xfReadDos: return ReadTextLines(*Stream, Document, format == xfReadDos, LinesCut);
    case xfWriteWindows:
    case xfWriteDos: return WriteTextLines(*Stream, Document, format == xfWriteDos);
    default: return false;
    }
}
