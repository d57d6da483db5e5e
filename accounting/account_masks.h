// The lists users are given: work places and masks of accounts, items
// separated by ";" or ","; "*" stands for all. Pure rules over the texts;
// the users table supplies the current user's lists and deny mode.
#pragma once

#include <string>
#include <string_view>

#include "db/tables/sql_literal.h"

// text between double quotes with every double quote doubled: the form in
// which any outside text enters an SQL statement.
std::string SqlQuoted(std::string_view text);

// -2 when an item is "*", -1 when an item is not a number, else the count
// of items (an empty text has none).
int WorkPlaceCount(std::string_view list);
// The number of item index (from 1); -1 when missing or not a number.
int WorkPlaceItem(int index, std::string_view list);

// -2 when an item is "*", else the count of items (every separator counts
// one; a final item counts when not empty).
int MaskCount(std::string_view mask);
// Item index (from 1) as it stands; empty when missing or longer than 20.
std::string MaskItem(int index, std::string_view mask);

// Whether the code passes the mask: an empty code always; in normal mode
// the code must lie in a listed branch, in deny mode in none of them.
bool AccountAllowedByMask(std::string_view code, std::string_view mask, bool denyMode);

// The condition appended to a query over MCOD that keeps the mask's
// accounts: "" for all, " AND (MCOD <> MCOD)" for none, else the items'
// comparisons. Items enter as quoted literals; "_", "%" and "\" in an item
// are matched literally.
std::string AccountMaskWhereClause(std::string_view mask, bool denyMode);
