// TBlankModel: one blank without a window (the blank editor window wraps
// it): header, page text with elements, formulae, events and the tail, and
// the binary blank file (.BLW) that holds them, block after block:
//
//   1  header                      blank_header.h
//   2  page text with elements     document_model.h
//   3  formulae                    int16 count n, n text lines
//   4  events                      int16 count n, n event records
//                                  (blank_event.h); only when the header
//                                  has the events block (HasEventsBlock)
//   5  tail                        with the events block 20 bytes: next
//                                  field, button and check box numbers and
//                                  two carried words (uint32 each); else 2
//                                  bytes: the low 16 bits of the next field
//                                  number
//
// Element records carry guards when the header's format line is the
// ЗАРЕВИК line or its format version index is not 0; so the header is read
// before the elements. A file that ends before the tail leaves the numbers
// at zero.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "blanks/elements/blank_event.h"
#include "blanks/model/blank_header.h"
#include "blanks/model/document_model.h"

class TBlankModel : public TDocumentModel {
public:
    TBlankHeader Header;
    std::vector<TTextLine> Formulae;
    TBlankEventList Events;
    // Tail words: 0 next field number, 1 next button number, 2 next check
    // box number, 3 and 4 carried unchanged.
    std::uint32_t Tail[5] = {0, 0, 0, 0, 0};

    // A new blank: the header's defaults with the title "Без названия" and
    // the part "Временный раздел", one empty line, one formulae line " ".
    explicit TBlankModel(std::unique_ptr<TFormElementFactory> factory = nullptr);

    bool FormatInfo(int& edition, int& versionIndex) const override;
    std::int32_t TakeFieldNumber() override { return static_cast<std::int32_t>(Tail[0]++); }
    std::int32_t TakeButtonNumber() override { return static_cast<std::int32_t>(++Tail[1]); }
    std::int32_t TakeCheckboxNumber() override { return static_cast<std::int32_t>(++Tail[2]); }

    // False on success; true for a blank that cannot be written (the
    // stream's status shows write errors).
    bool StoreBinary(TBaseStream& stream);
    // 0 success, 1 failure; FailureText then says why. With headerAndText the
    // reading stops after block 2.
    int LoadBinary(TBaseStream& stream, bool headerAndText = false);
    // The text the editor shows for the last failed load.
    const std::string& FailureText() const { return failureText_; }

    bool StoreFormulae(TBaseStream& stream);
    int LoadFormulae(TBaseStream& stream);
    bool StoreEvents(TBaseStream& stream);
    int LoadEvents(TBaseStream& stream);

private:
    std::string failureText_;
    void SetFailure(bool headerKnown);
};

// The text for a blank that could not be loaded: the known-format text, or
// for a header of an unknown format line its line, version and "not
// supported", or "needs a later version" above index 127.
std::string BlankLoadFailureText(const TBlankHeader* header);

// The program-wide command that a blank file was written (lParam: its path).
constexpr std::uint16_t kCommandBlankFileWritten = 6677;

// Writes a new empty blank file: the header (rebuilt with the defaults when
// the file does not exist yet), the empty data block and one formulae line
// " ". refuseOverwrite is asked when the file exists; without it an existing
// file is never replaced. Answers true when the file was written, and then
// tells every window with kCommandBlankFileWritten.
bool CreateBlankFile(TBlankHeader& header, const std::string& fileName,
                     const std::function<bool()>& refuseOverwrite = nullptr);
