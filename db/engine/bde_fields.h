// Field access on an open cursor and the conversions between the program's
// value forms (DayNumber, money as a signed 64-bit count of hundredths, text
// in code page 1251) and the engine's field forms.
#pragma once

#include <cstdint>
#include <vector>

#include "core/day_number.h"
#include "core/short_str.h"
#include "outside/bde/bde_api.h"

using Money = int64_t;  // hundredths

// Bytes enough for any read of the field (its buffer form or its text).
size_t FieldReadSize(const BdeFieldDesc& desc);

bool GetCursorProps(hBdeCur cursor, BdeCursorProps& props);
bool GetFieldDescs(hBdeCur cursor, std::vector<BdeFieldDesc>& out);
// From 1; 0 when absent (names compared without regard to case).
uint16_t FieldNumberByName(hBdeCur cursor, const ShortStr& name);
uint32_t CursorRecordCount(hBdeCur cursor);
// A zeroed buffer of the cursor's record size.
bool AllocRecordBuffer(hBdeCur cursor, std::vector<uint8_t>& buffer);
bool IsNotDbaseDriver(const ShortStr& driverName);
bool CursorIsNotDbase(hBdeCur cursor);

bool GetIntField(bool notDbase, hBdeCur cursor, uint16_t field, int32_t& value, const void* buffer);
bool GetIntFieldOf(hBdeCur cursor, uint16_t field, const void* buffer, int32_t& value);
bool PutIntField(bool notDbase, hBdeCur cursor, uint16_t field, int32_t value, void* buffer);
bool PutIntFieldOf(hBdeCur cursor, uint16_t field, int32_t value, void* buffer);
// The same with the field's descriptor at hand (tables keep theirs).
bool GetIntFieldDesc(bool notDbase, hBdeCur cursor, const BdeFieldDesc& desc, int32_t& value, const void* buffer);
bool PutIntFieldDesc(bool notDbase, hBdeCur cursor, const BdeFieldDesc& desc, int32_t value, void* buffer);
// Positions the cursor on the record whose key field equals the value; a
// missing key is a silent false.
bool SeekIntKey(bool notDbase, hBdeCur cursor, uint16_t field, int32_t value);

int32_t DayToEngineDate(DayNumber day);
// kNoDate when the engine cannot decode it.
DayNumber EngineDateToDay(int32_t date);
// The day in the session's date picture ("dd.mm.yyyy" with the formats the
// session sets).
void BdeDatePicture(DayNumber day, ShortStr& out);

bool BcdToMoney(const uint8_t* bcd, Money& money);
bool MoneyToBcd(uint8_t* bcd, uint16_t places, Money money);

// In place between the table's character set and code page 1251. A loss is
// refused (false); with warn it is also shown once with the table's name.
bool NativeToAnsiChecked(hBdeCur cursor, ShortStr& text, bool warn);
bool AnsiToNativeChecked(hBdeCur cursor, ShortStr& text, bool warn);
