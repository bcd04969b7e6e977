#pragma once

#include <httplib.h>

#include <string>
#include <string_view>

#include "standin/FaultSwitches.h"

namespace tunelark::standin {

// What a media address answers instead of the media, as servers do when a sign-in, an expired
// signature or a broken storage stands in the way: 200 with a sign-in page, an error in JSON or
// nothing at all, ranges ignored. `mediaType` is the type the media would have had.
void AnswerWithWrongBody(httplib::Response& response, WrongBody body, std::string_view mediaType);

// The sign-in page (UTF-8, about 2 KiB).
[[nodiscard]] const std::string& SignInPage();

}  // namespace tunelark::standin
