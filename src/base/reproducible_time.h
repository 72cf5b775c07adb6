#pragma once
// The time reproducible runs are pinned to: SOURCE_DATE_EPOCH (seconds since 1970, UTC), as
// reproducible builds set it, so that two runs of the same inputs write the same dates and clocks.

#include <ctime>
#include <optional>

namespace kestrel {

// SOURCE_DATE_EPOCH when it is set to a whole number of seconds, 0 or more; none otherwise.
std::optional<std::time_t> source_date_epoch();

}  // namespace kestrel
