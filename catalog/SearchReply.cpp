/*
 * Fetches a search's reply text, telling a body cut short apart from other outcomes, and checks
 * whether a matcher covered its whole subject within the row limit.
 */
#include "catalog/SearchReply.h"

#include "catalog/Rows.h"
#include "net/RequestFailure.h"
#include "net/WebRequest.h"

namespace tunelark {

std::optional<Text> FetchSearchReply(const Text& address) {
    Text status;
    Text reply = WebRequest(address, {}, {.status = &status});
    // Only a read failure yields nothing; any other status returns whatever text the request gave.
    if (status == FailureText(RequestFailure::kRead)) return std::nullopt;
    return reply;
}

bool ReadWhole(const PatternMatcher& matcher) {
    return matcher.SearchedWhole() &&
           static_cast<std::size_t>(matcher.MatchCount()) <= kMaxFoundRows;
}

}  // namespace tunelark
