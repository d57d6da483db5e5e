// Headers most units of the tree include, compiled once per target
// (see LvBuildSpeed.cmake). winsock2.h comes first, as it demands of
// every unit that also includes windows.h.
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
