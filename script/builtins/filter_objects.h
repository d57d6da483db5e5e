// The posting filter object (value type 12) and the account filter object
// (value type 19) of scripts: the settings of the program's record filters
// as properties, read from the global filter or a preset file, saved as a
// preset, edited in the filter dialogs and made the global filter.
#pragma once

#include "accounting/account_filter.h"
#include "accounting/posting_filter.h"
#include "script/runtime/object_variable.h"

// A cleared object shows a new filter's settings.
class TPostingFilterObject : public TObjectVariable {
public:
    bool RegisterProperties() override;
    bool Clear() override;
    // The global filter or a preset file, as method 1 reads them.
    bool Load(TScriptContext* run, void* block, int mode) override;
};

class TAccountFilterObject : public TObjectVariable {
public:
    bool RegisterProperties() override;
    bool Clear() override;
};

// Between the properties and a filter; the filter keeps what the
// properties do not cover (its on switch and preset name).
bool PostingFilterFromObject(TObjectVariable* object, TPostingFilter& filter);
bool PostingFilterToObject(TObjectVariable* object, const TPostingFilter& filter);
bool AccountFilterFromObject(TObjectVariable* object, TAccountFilter& filter);
bool AccountFilterToObject(TObjectVariable* object, const TAccountFilter& filter);

bool InstallFilterObjects();

constexpr std::uint16_t TextPresetNotWritten = 14758;
constexpr std::uint16_t TextPresetNotRead = 14759;
