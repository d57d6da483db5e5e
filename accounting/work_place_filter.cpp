/*
 * Turns the current user's work place lists into answers about journal transactions: an engine
 * filter for a cursor, tests of one work place, and whether filtering is needed. VisibleWorkPlaces
 * feeds the viewing side; its empty result means that everything is visible, so callers test for
 * empty before they search. The change side asks WorkPlaceAllowed or reads EditWorkPlaces. The
 * journal functions test UsersTable first, because without a user VisibleWorkPlaces answers {0},
 * which is a restriction.
 */
#include "accounting/work_place_filter.h"

#include <algorithm>
#include <cstring>

#include "accounting/account_masks.h"
#include "accounting/posting_filter.h"
#include "accounting/user_table.h"
#include "db/engine/bde_engine.h"

std::vector<int> VisibleWorkPlaces()
{
    const TUserRecord* user = CurrentUser();
    if (!user)
        return {0};
    const std::string_view seen = user->SeeWorkPlaces.View();
    if (WorkPlaceCount(seen) == -2)
        return {};
    // The user's own work place goes in front, so it stays visible when the viewing list is empty:
    // work place 3 with "5;7" gives "3;5;7".
    const std::string list = std::to_string(user->WorkPlace) + ";" + std::string(seen);
    const int count = WorkPlaceCount(list);
    if (count < 1)
        return {0};
    std::vector<int> places;
    for (int i = 1; i <= count; ++i)
        places.push_back(WorkPlaceItem(i, list));
    return places;
}

namespace {

bool FindWorkPlaceField(hBdeCur cursor, BdeFieldDesc& found)
{
    BdeCursorProps props{};
    if (BdeGuarded([&] { return Bde().BdeGetCursorProps(cursor, &props); }) != BDE_OK || props.fieldCount == 0)
        return false;
    std::vector<BdeFieldDesc> fields(props.fieldCount);
    if (BdeGuarded([&] { return Bde().BdeGetFieldDescs(cursor, fields.data()); }) != BDE_OK)
        return false;
    for (const BdeFieldDesc& field : fields)
        if (std::strcmp(field.name, "WORK_PLACE") == 0) {
            found = field;
            return true;
        }
    return false;
}

}  // namespace

hBdeFilter WorkPlaceFilter(hBdeCur cursor)
{
    const std::vector<int> places = VisibleWorkPlaces();
    BdeFieldDesc field{};
    if (places.empty() || !cursor || !FindWorkPlaceField(cursor, field))
        return 0;
    // The values in the field's record-buffer form.
    const bool narrow = field.fieldType == BDE_FLD_INT16;
    std::vector<std::int16_t> shorts;
    std::vector<std::int32_t> longs;
    for (int place : places) {
        shorts.push_back(static_cast<std::int16_t>(place));
        longs.push_back(place);
    }
    // The terms point into shorts or longs, so both vectors must be filled before this loop and
    // live until the engine call; a later push_back could move the values.
    std::vector<BdeFilterTerm> terms;
    for (std::size_t i = 0; i < places.size(); ++i) {
        const void* value = narrow ? static_cast<const void*>(&shorts[i]) : static_cast<const void*>(&longs[i]);
        // Only the first term lacks BDE_CMP_OR: places 3 and 5 read as "equals 3, or equals 5".
        terms.push_back({field.fieldNum, static_cast<std::uint16_t>(BDE_CMP_EQ | (i ? BDE_CMP_OR : 0)), value});
    }
    hBdeFilter filter = 0;
    if (BdeGuarded([&] {
            return Bde().BdeAddFilter(cursor, static_cast<std::uint16_t>(terms.size()), terms.data(), &filter);
        }) != BDE_OK)
        return 0;
    return filter;
}

hBdeFilter JournalAnswerFilter(hBdeCur cursor) { return UsersTable ? WorkPlaceFilter(cursor) : 0; }

bool JournalWorkPlaceVisible(int workPlace)
{
    if (!UsersTable)
        return true;
    const std::vector<int> places = VisibleWorkPlaces();
    return places.empty() || std::find(places.begin(), places.end(), workPlace) != places.end();
}

bool JournalWorkPlaceWritable(int workPlace) { return !UsersTable || WorkPlaceAllowed(workPlace, true); }

bool RestrictedWorkPlaceEdit()
{
    if (!UsersTable)
        return false;
    const TUserRecord* user = CurrentUser();
    // Nobody logged in counts as restricted.
    return !user || WorkPlaceCount(user->EditWorkPlaces.View()) != -2;
}

bool WorkPlacesHidden() { return UsersTable && !VisibleWorkPlaces().empty(); }

bool TurnoversNeedFiltering(const TPostingFilter* filter)
{
    return (filter && filter->IsSwitchedOn()) || WorkPlacesHidden();
}
