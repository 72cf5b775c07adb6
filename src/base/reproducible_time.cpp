/*
 * Reads SOURCE_DATE_EPOCH as base-10 seconds, giving none when it is unset, empty, malformed or
 * negative.
 */
#include "base/reproducible_time.h"

#include <cstdlib>

namespace kestrel {

std::optional<std::time_t> source_date_epoch() {
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (epoch == nullptr || *epoch == '\0') return std::nullopt;
    char* end = nullptr;
    const long long seconds = std::strtoll(epoch, &end, 10);
    // Any trailing character, as in "12s" or "1.5", refuses the whole value.
    if (end == nullptr || *end != '\0' || seconds < 0) return std::nullopt;
    return static_cast<std::time_t>(seconds);
}

}  // namespace kestrel
