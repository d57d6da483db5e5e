// The headless blank and its binary file.
#include "blanks/model/blank_model.h"

#include <windows.h>

#include "blanks/model/blank_texts.h"
#include "blanks/model/format_versions.h"
#include "core/buf_file_stream.h"
#include "core/res_text.h"
#include "core/stream_base.h"
#include "ui/dialog_utils.h"

namespace {

std::string Text(std::uint16_t id) { return std::string(LoadResString(id).View()); }

}  // namespace

// A null factory falls back to the editor's own, so every model can make elements. The first texts
// of the header come from the program's string resources.
TBlankModel::TBlankModel(std::unique_ptr<TFormElementFactory> factory)
    : TDocumentModel(factory ? std::move(factory) : std::make_unique<TBlankEditorElementFactory>()),
      Header(LoadResString(kTextUntitledBlank).View(), LoadResString(kTextTemporaryPart).View())
{
    Formulae.emplace_back(" ");
}

// Both outputs are filled whatever the answer is. The ЗАРЕВИК line answers true even at version
// index 0; any other line needs an index other than 0.
bool TBlankModel::FormatInfo(int& edition, int& versionIndex) const
{
    const bool zarevik = BlankIsZarevik(Header);
    edition = zarevik ? kEditionSecond : kEditionFirst;
    versionIndex = FormatVersionIndex(Header);
    return zarevik || versionIndex != 0;
}

// The answer is false in every case: a write error shows in the stream's status alone, and the
// caller has to look there.
bool TBlankModel::StoreFormulae(TBaseStream& stream)
{
    stream.WriteInt16(static_cast<std::int16_t>(Formulae.size()));
    for (const TTextLine& line : Formulae)
        line.Store(stream);
    return false;
}

// True means failure here, as in StoreBinary. The first event that cannot be stored ends the
// block.
bool TBlankModel::StoreEvents(TBaseStream& stream)
{
    stream.WriteInt16(static_cast<std::int16_t>(Events.size()));
    if (stream.Status != StreamOk)
        return true;
    for (const auto& event : Events)
        if (!event->Store(stream))
            return true;
    return false;
}

bool TBlankModel::StoreBinary(TBaseStream& stream)
{
    // The version is set in the model's own header before anything is written, so the model
    // changes too. HasEventsBlock is asked afterwards, about the header as it went into the file;
    // LoadBinary asks the same of the header it reads, and both must agree on the layout.
    SetFormatVersionIndex(Header, kCurrentFormatVersionIndex);
    Header.SetCurrentVersion();
    Header.Store(stream);
    StoreData(stream);
    StoreFormulae(stream);
    if (HasEventsBlock(Header)) {
        if (StoreEvents(stream))
            return true;
        for (std::uint32_t word : Tail)
            stream.WriteDWord(word);
    } else {
        // Higher bits are dropped: a next field number of 65541 is written as 5.
        stream.WriteWord(static_cast<std::uint16_t>(Tail[0]));
    }
    return false;
}

int TBlankModel::LoadFormulae(TBaseStream& stream)
{
    Formulae.clear();
    const std::int16_t count = stream.ReadInt16();
    if (stream.Status != StreamOk)
        return 1;
    // A line that does not load is left out and the loop goes on with the next one. A count of
    // zero or less reads nothing, which leaves the single line added below.
    for (int i = 0; i < count; ++i) {
        TTextLine line;
        if (line.LoadInto(stream))
            Formulae.push_back(std::move(line));
    }
    // At least one formulae line remains.
    if (Formulae.empty())
        Formulae.emplace_back();
    return 0;
}

// Stricter than LoadFormulae: the first event that does not load fails the whole blank. The events
// read before it stay in the list.
int TBlankModel::LoadEvents(TBaseStream& stream)
{
    Events.clear();
    const std::int16_t count = stream.ReadInt16();
    if (stream.Status != StreamOk)
        return 1;
    for (int i = 0; i < count; ++i) {
        auto event = std::make_unique<TBlankEvent>();
        if (!event->Load(stream))
            return 1;
        Events.push_back(std::move(event));
    }
    return 0;
}

void TBlankModel::SetFailure(bool headerKnown)
{
    failureText_ = BlankLoadFailureText(headerKnown ? &Header : nullptr);
}

// The blocks are read in file order straight into the model, so a failure leaves it partly
// replaced. Callers should drop the model then, as LoadBinaryBlank does.
int TBlankModel::LoadBinary(TBaseStream& stream, bool headerAndText)
{
    failureText_.clear();
    if (Header.Load(stream)) {
        SetFailure(false);
        return 1;
    }
    // Check answers true for a header that must be refused. The header itself was read, so the
    // failure text can name its format line and version.
    if (Header.Check()) {
        SetFailure(true);
        return 1;
    }
    if (LoadData(stream, false) != 0) {
        SetFailure(false);
        return 1;
    }
    if (headerAndText)
        return 0;
    if (LoadFormulae(stream) != 0) {
        SetFailure(false);
        return 1;
    }
    // LoadEvents clears the list itself but runs only with the events block. Without this line a
    // blank lacking that block would keep the events of an earlier load.
    Events.clear();
    const bool full = HasEventsBlock(Header);
    if (full && LoadEvents(stream) != 0) {
        SetFailure(false);
        return 1;
    }
    // The tail is read without a check: a file cut before it leaves zeros.
    for (std::uint32_t& word : Tail)
        word = 0;
    if (full) {
        for (std::uint32_t& word : Tail)
            word = stream.ReadDWord();
    } else {
        Tail[0] = stream.ReadWord();
    }
    // The status is looked at once, after the whole tail. A tail cut after two of its five words
    // loses those two as well, and the load still succeeds.
    if (stream.Status != StreamOk)
        for (std::uint32_t& word : Tail)
            word = 0;
    return 0;
}

std::string BlankLoadFailureText(const TBlankHeader* header)
{
    if (header == nullptr || !header->Check())
        return Text(kTextBadBlankFormat);
    // Index 128 asks for a later version, while 127 still gets the text with line and version.
    if (FormatVersionIndex(*header) > 127)
        return Text(kTextNeedsLaterVersion);
    return std::string(FormatLineWithVersion(*header).View()) + Text(kTextFormatNotSupported);
}

bool CreateBlankFile(TBlankHeader& header, const std::string& fileName, const std::function<bool()>& refuseOverwrite)
{
    const DWORD attributes = GetFileAttributesA(fileName.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    // The callback answers true to stop. A folder of that name also counts as existing.
    if (exists && (!refuseOverwrite || refuseOverwrite()))
        return false;
    // For a new file the caller's header is replaced by the defaults; when a file is overwritten,
    // the header goes out as the caller passed it.
    if (!exists) {
        header = TBlankHeader(LoadResString(kTextUntitledBlank).View(), LoadResString(kTextTemporaryPart).View());
    }
    TBufFileStream* stream = TBufFileStream::Init(ShortStr(fileName), FileModeCreate | FileFlagNoRetry);
    if (stream == nullptr)
        return false;
    header.Store(*stream);
    WriteEmptyBlankBody(*stream);
    // The formulae count, followed by that one line, as LoadFormulae expects.
    stream->WriteInt16(1);
    TTextLine(" ").Store(*stream);
    // A header that announces the events block gets an empty one and a
    // zero tail, so that the file reads back.
    if (HasEventsBlock(header)) {
        // An event count of 0, then one dword for each tail word. Without the events block no tail
        // is written, and LoadBinary takes the missing word as zero.
        stream->WriteInt16(0);
        for (int i = 0; i < 5; ++i)
            stream->WriteDWord(0);
    }
    const bool ok = stream->Status == StreamOk;
    CloseStream(stream);
    // The lists of blank files pick up the new file.
    if (ok)
        BroadcastCommand(kCommandBlankFileWritten, reinterpret_cast<LPARAM>(fileName.c_str()));
    return ok;
}
