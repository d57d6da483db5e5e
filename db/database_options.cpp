// The network options of section Net. The values come from a file anybody
// may edit: one out of its bounds gives the default, so the refresh never
// spins and never stops.
#include "db/database_services.h"

#include "core/app_ini.h"
#include "db/events/event_waits.h"
#include "db/events/server_client.h"

// Holds the program's network options and moves them between memory and the options file.
// ReadDbOptions replaces every field, passes the lock wait on to EventWaits and then reads the
// server settings; WriteDbOptions saves the user's part and then the server settings.
TNetworkOptions NetworkOptions;

namespace {

constexpr const char* kSection = "Net";

// Both ends are allowed. A value outside is not clamped: a RefreshTime of 100000 gives the default
// 15 seconds, not 86400.
int32_t Bounded(int32_t value, int32_t low, int32_t high, int32_t fallback) {
  return value >= low && value <= high ? value : fallback;
}

}  // namespace

void ReadDbOptions(const ShortStr& file) {
  // A fresh struct, so the fallback is the built-in default and not a value left from an earlier
  // read.
  const TNetworkOptions defaults;
  TNetworkOptions& o = NetworkOptions;
  o.LockRetryTime = uint16_t(Bounded(IniReadInt(file, kSection, "LockRetryTime", defaults.LockRetryTime), 0,
                                     kLockRetrySecondsMax, defaults.LockRetryTime));
  const int32_t defaultSeconds = int32_t(defaults.RefreshTime / 1000);
  // Multiplied only after the bounds check: the largest result, 86400 * 1000, fits in 32 bits.
  o.RefreshTime = uint32_t(Bounded(IniReadInt(file, kSection, "RefreshTime", defaultSeconds), 1, kRefreshSecondsMax,
                                   defaultSeconds)) * 1000;
  o.SoundOnChanged = IniReadBool(file, kSection, "SoundOnChanged", defaults.SoundOnChanged);
  o.Force866CP = IniReadBool(file, kSection, "Force866CP", defaults.Force866CP);
  o.ReadOnly = IniReadBool(file, kSection, "ReadOnly", defaults.ReadOnly);
  o.AutoRefresh = IniReadBool(file, kSection, "AutoRefresh", defaults.AutoRefresh);
  o.LockWaitTime = uint32_t(Bounded(IniReadInt(file, kSection, "LockWaitTime", int32_t(defaults.LockWaitTime)), 1,
                                    kLockWaitMsMax, int32_t(defaults.LockWaitTime)));
  o.SmartUpdate = IniReadBool(file, kSection, "SmartUpdate", defaults.SmartUpdate);
  // EventWaits has its own field, so changing LockWaitTime alone does not alter the waits.
  EventWaits.LockWaitMs = o.LockWaitTime;
  ReadServerSettings(file);
}

void WriteDbOptions(const ShortStr& file) {
  const TNetworkOptions& o = NetworkOptions;
  IniWriteInt(file, kSection, "LockRetryTime", o.LockRetryTime);
  // Only whole seconds are stored: 15500 would be written as 15.
  IniWriteInt(file, kSection, "RefreshTime", int32_t(o.RefreshTime / 1000));
  IniWriteBool(file, kSection, "SoundOnChanged", o.SoundOnChanged);
  IniWriteBool(file, kSection, "Force866CP", o.Force866CP);
  IniWriteBool(file, kSection, "ReadOnly", o.ReadOnly);
  IniWriteBool(file, kSection, "AutoRefresh", o.AutoRefresh);
  WriteServerSettings(file);
}
