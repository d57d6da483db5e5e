// Moving a document's text to and from a file: plain text in the Windows
// or the DOS code page (formats 0 to 3), a filled blank as framed text (4),
// a DOS blank converted into a new blank (5), another blank's contents
// under this blank's header (6) and a page as a BMP picture (7). One job is
// made for one file and one document and run with a format code.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "blanks/editor/exchange_options.h"
#include "blanks/model/text_line.h"

class TBaseStream;
class TBufFileStream;
class TDocumentModel;
class TUniversalEditor;

// How the file opened.
enum : int { orOpened = 0, orReadOnly = 2 };

// A read line this long or longer does not fit an editor line and is kept
// empty (the editor's lines end at column 255 and the last cell stays free).
inline constexpr std::size_t kLongestTextLine = 253;

// Stores a read line at index (-1 or beyond the end appends); tabs become
// eight blanks when asked. False when the line did not fit and was emptied.
bool AppendTextLine(std::string text, std::vector<TTextLine>& lines, int index, bool expandTabs);
// Replaces the document's lines by the stream's; cut tells whether a line
// was too long to keep. False without lines read.
bool ReadTextLines(TBaseStream& stream, TDocumentModel& document, bool dos, bool& cut);
// Every line with CR LF, the file cut after the last.
bool WriteTextLines(TBaseStream& stream, const TDocumentModel& document, bool dos);

class TTextExchange {
public:
    // nullptr when the file can be opened neither as asked, nor for reading,
    // nor created. openResult: orOpened, or orReadOnly when only reading was
    // allowed.
    static std::unique_ptr<TTextExchange> Create(TDocumentModel& document, const std::string& fileName,
                                                 std::uint16_t mode, int& openResult);
    // A job over a document window: the blank formats need the window (a
    // viewing machine for framed text, a blank editor for the imports).
    // nullptr also when the user cancels the overwrite question.
    static std::unique_ptr<TTextExchange> CreateWithOptions(TUniversalEditor& window, const std::string& fileName,
                                                            std::uint16_t mode, int& openResult,
                                                            const TExchangeOptions& options);
    ~TTextExchange();
    TTextExchange(const TTextExchange&) = delete;
    TTextExchange& operator=(const TTextExchange&) = delete;

    bool Run(int format);
    // After a read: some line was too long and went empty.
    bool LinesCut = false;

private:
    TTextExchange(TDocumentModel& document, TBufFileStream* stream) : Document(document), Stream(stream) {}
    bool ReadLines(bool dos);
    bool WriteFramedText();
    bool ImportDosBlank();
    bool ImportWindowsBlank();
    bool ExportBlankImage();

    TDocumentModel& Document;
    TBufFileStream* Stream;  // owned; closed keeping the file
    TUniversalEditor* Window = nullptr;
    std::string FileName;
    TExchangeOptions Options;
};

// One job over the window: made, run and disposed. Formats that write run
// only when the file opened for writing. True when the run succeeded.
bool RunTextExchange(TUniversalEditor& window, const std::string& fileName, std::uint16_t mode, int format,
                     const TExchangeOptions& options);
