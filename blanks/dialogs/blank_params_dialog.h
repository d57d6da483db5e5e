// The blank parameters dialog (titles, sections, file names, help, mode,
// setup program and options of a blank's header) with its archive
// identifiers dialog. The values go in and out through TBlankParams; the
// dialog checks nothing beyond the topic number's range.
#pragma once

#include <cstdint>
#include <string>

#include "ui/dialog.h"

class TBlankHeader;
class TButtonGroup;
class TComboField;
class TDisplayField;
class TInputField;
class TNumberField;

// Option bits of the dialog (the header's bits in brackets): 0 recalculate
// on opening (2), 1 check data at the first calculation (8), 2 close after
// recalculation (3), 3 do not print the first page (4), 4 keep the user's
// print settings (5), 5 recalculate on print settings (6), 6 use the library
// of the same name (7).
struct TBlankParams {
    std::string Title, AltTitle, Section, AltSection, FileName, Archive, HelpFile, Setup;
    std::uint16_t Topic = 0;
    std::uint16_t Mode = 0;  // 0 interpreter, 1 compiler
    std::uint16_t Options = 0;
    std::string MainIdent, Idents[4];
    std::uint16_t IdentFlags = 0;  // 1 system date, 2 system time
    std::string EditionText;
};

TBlankParams BlankParamsOf(const TBlankHeader& header, const std::string& fileName);
void ApplyBlankParams(const TBlankParams& params, TBlankHeader& header);
// The main identifier, then " | " and each further one that is not empty
// (upper-cased, also in the record), then " +Д" and " +Т" for the flags.
std::string IdentSummary(TBlankParams& params);

class TBlankParamsDialog : public TDialog {
public:
    TBlankParamsDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                       std::uint8_t barKind, TBlankParams& params, bool fileNameFixed);
    static TBlankParamsDialog* Create(TWindowBase* parent, TBlankParams& params, bool fileNameFixed);

    TBlankParams& Params;
    bool FileNameFixed;
    TInputField* Inputs[8] = {};  // title, alt title, section, alt section, file, archive, help, setup
    TNumberField* Topic = nullptr;
    TComboField* Mode = nullptr;
    TButtonGroup* Options = nullptr;
    TDisplayField* Summary = nullptr;
    TDisplayField* Edition = nullptr;

    bool BuildControls() override;
    void SetupControls() override;
    void UpdateControls() override;
    void OnBarButton(std::uint16_t& command) override;
    void Ok(TMessage& msg) override;
};

// Runs the dialog; true on OK (the record is changed then only).
bool RunBlankParamsDialog(TWindowBase* parent, TBlankParams& params, bool fileNameFixed);

// The archive identifiers dialog over the identifiers of the record.
class TArchiveIdentsDialog : public TDialog {
public:
    TArchiveIdentsDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                         std::uint8_t barKind, TBlankParams& params);
    TBlankParams& Params;
    TInputField* Inputs[5] = {};
    TButtonGroup* Flags = nullptr;
    bool BuildControls() override;
    void SetupControls() override;
    void Ok(TMessage& msg) override;
};
inline constexpr std::uint16_t kCmArchiveIdents = 666;
