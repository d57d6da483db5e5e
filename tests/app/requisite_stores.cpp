/*
 * Keeps both tables in file-local owners and lends them to the program through two global raw
 * pointers.
 */
#include "requisite_stores.h"

#include <memory>

#include "accounting/requisites.h"
#include "db/tables/db_table.h"

namespace requisite_stores {

namespace {

std::unique_ptr<TRekvisitTable> Requisites;
std::unique_ptr<TOpredelTable> Definitions;

}  // namespace

bool Open(hBdeDb db)
{
    Requisites = std::make_unique<TRekvisitTable>(db, kTableCreateIfMissing);
    Definitions = std::make_unique<TOpredelTable>(db, kTableCreateIfMissing);
    // The globals are set only once both tables construct, so a failure leaves them as they were.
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
    // Cleared first so the globals never point at a destroyed table.
    Detach();
    Requisites.reset();
    Definitions.reset();
}

bool SetRequisite(const std::string& name, const std::string& value, const std::string& comment)
{
    // Without the leading :: this wrapper would call itself.
    return ::SetRequisite(name, value, comment);
}

std::string RequisiteText(const std::string& name)
{
    ShortStr text;
    return GetRequisiteText(name, text) ? text.Str() : std::string("<none>");
}

}  // namespace requisite_stores
