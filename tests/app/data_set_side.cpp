/*
 * Owns a requisites and a definitions table for tests, publishes them through the program's global
 * pointers, and swaps the program-wide ConfigObjects for a test's own. Open constructs both tables
 * before it publishes either. Detach clears the globals without freeing anything, and Close
 * detaches first, so the globals do not point at freed tables.
 */
#include "data_set_side.h"

#include <memory>

#include "accounting/requisites.h"
#include "app/config_objects.h"
#include "db/tables/db_table.h"

namespace data_set_side {

namespace {

std::unique_ptr<TRekvisitTable> Requisites;
std::unique_ptr<TOpredelTable> Definitions;
std::unique_ptr<TConfigObjects> SavedObjects;
bool ObjectsSaved = false;

}  // namespace

bool Open(hBdeDb db)
{
    Requisites = std::make_unique<TRekvisitTable>(db, kTableCreateIfMissing);
    Definitions = std::make_unique<TOpredelTable>(db, kTableCreateIfMissing);
    if (!Requisites->Construct() || !Definitions->Construct())
        return false;
    RequisitesTable = Requisites.get();
    DefinitionsTable = Definitions.get();
    return true;
}

void Detach()
{
    RequisitesTable = nullptr;
    DefinitionsTable = nullptr;
}

void Close()
{
    Detach();
    Requisites.reset();
    Definitions.reset();
}

bool SetRequisite(const std::string& name, const std::string& value, const std::string& comment)
{
    return ::SetRequisite(name, value, comment);
}

std::string RequisiteText(const std::string& name)
{
    ShortStr text;
    return GetRequisiteText(name, text) ? text.Str() : std::string("<none>");
}

void UsePostingFilter(int state)
{
    // Saved on the first call only: a second call before RestoreConfigObjects would otherwise
    // overwrite the program's objects with the previous call's test objects.
    if (!ObjectsSaved) {
        SavedObjects = std::move(ConfigObjects);
        ObjectsSaved = true;
    }
    if (state < 0) {
        ConfigObjects.reset();
        return;
    }
    ConfigObjects = std::make_unique<TConfigObjects>();
    if (state == 1)
        ConfigObjects->PostingFilter.SwitchOn();
    else if (state == 2)
        ConfigObjects->PostingFilter.Flags = kFilterOn;
}

void RestoreConfigObjects()
{
    if (!ObjectsSaved)
        return;
    ConfigObjects = std::move(SavedObjects);
    ObjectsSaved = false;
}

}  // namespace data_set_side
