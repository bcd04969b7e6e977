#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "catalog/SearchSession.h"
#include "platform/Failure.h"
#include "platform/ServiceConfig.h"
#include "text/PatternMatcher.h"
#include "text/Text.h"

namespace tunelark {

// A search of either catalogue: the request for a keyword, the reply read whole or refused, the
// rows it yields, and the run that puts them into the result list.

// A keyword as a query value. The web request escapes what an address cannot hold (spaces,
// non-ASCII as UTF-8) but rightly leaves the query's own syntax alone, so the characters that
// would end or split the value ("&", "#", "+") are escaped here; everything else, "%" included,
// goes in as typed.
[[nodiscard]] Text KeywordQueryValue(const Text& keyword);

// A search's reply text, fetched through `proxy`: nothing when the body was cut short (larger
// than a request keeps, or broken off), since part of a reply would read as a shorter list; why no
// search was answered when none was (nothing came, a proxy refused, an error reply).
[[nodiscard]] OrFailure<std::optional<Text>> FetchSearchReply(const Text& address,
                                                              const ProxySettings& proxy);

// Whether a matcher searched its whole subject and found no more than kMaxFoundRows matches.
[[nodiscard]] bool ReadWhole(const PatternMatcher& matcher);

// The patterns a music search reply is read with, once percent-decoded: capture 1 of the first
// is a song id; the second's captures 1 and 3 are the artist and the title.
inline constexpr const char* kSongIdPattern = "'MP3RID':'MP3_(.*?)'";
inline constexpr const char* kDetailsPattern = "'ARTIST':'(.*?)','ALIAS':'','(.*?)'ALBUM':'(.*?)'";

// The music search service's address for a keyword (as a query value, KeywordQueryValue).
[[nodiscard]] Text MusicSearchAddress(const Text& keyword, const std::string& musicBase);

// The rows a music search reply (still percent-escaped UTF-8) yields: number, artist, title and
// the song's page link on the MV site. One row per song id; artist and title pair with ids by
// position and are empty where the reply has fewer of them. Nothing for a reply beyond a
// search's limits (FoundRows).
[[nodiscard]] FoundRows ParseMusicSearchReply(const Text& reply, const std::string& mvBase);

// Requests and parses; blocks for the whole exchange. Why not when no search was answered
// (FetchSearchReply); nothing for a reply beyond a search's limits.
[[nodiscard]] OrFailure<FoundRows> FetchMusicSearch(const Text& keyword,
                                                    const ServiceConfig& services);

// The patterns an MV search page is read with: the abstract block (captures: title, singer) and
// the MV's link (capture 1), each in the page's exact layout.
[[nodiscard]] const Text& MvAbstractPattern();
[[nodiscard]] const Text& MvLinkPattern();

// The MV site's search page address for a keyword (as a query value, KeywordQueryValue).
[[nodiscard]] Text MvSearchAddress(const Text& keyword, const std::string& mvBase);

// The rows an MV search page yields: number, singer, title (em tags removed) and the MV's page
// link. One row per abstract block; links pair with them by position. The page's exact line
// breaks and tab indentation are part of the patterns, so a page laid out otherwise gives none.
// Nothing for a page beyond a search's limits (FoundRows).
[[nodiscard]] FoundRows ParseMvSearchPage(const Text& page, const std::string& mvBase);

// Requests and parses; blocks for the whole exchange. Why not when no search was answered
// (FetchSearchReply); nothing for a page beyond a search's limits.
[[nodiscard]] OrFailure<FoundRows> FetchMvSearch(const Text& keyword,
                                                 const ServiceConfig& services);

// The two catalogues; the values are the mode drop-down's indices.
enum class SearchMode : int32_t { Music = 0, Mv = 1 };

// Requests and parses one search on the calling thread (it blocks for the exchange); why not
// when no search was answered; nothing for a reply beyond a search's limits (FoundRows).
[[nodiscard]] OrFailure<FoundRows> FetchSearch(SearchMode mode, const Text& keyword,
                                               const ServiceConfig& services);

// A whole search, meant for a worker thread: fetch, then append the rows through the ticket
// while it is still the newest search and no stop was asked for. Returns how many rows went in;
// a refused reply, or none, adds none: an empty list.
int32_t RunSearch(SearchMode mode, const Text& keyword, const SearchTicket& ticket,
                  const ServiceConfig& services, std::stop_token stop = {});

}  // namespace tunelark
