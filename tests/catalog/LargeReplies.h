#pragma once

#include <cstdint>
#include <string>

#include "text/Text.h"

namespace tunelark::test {

// A music search reply in the service's format (percent-escaped UTF-8 inside a script) with
// `rows` songs: artist "A<i>", title "T<i>", song id "<i>".
inline Text MusicReplyWithRows(int32_t rows) {
    Text reply = "try {var jsondata={'TOTAL':'" + std::to_string(rows) + "','abslist':[";
    for (int32_t i = 1; i <= rows; ++i) {
        const std::string n = std::to_string(i);
        if (i > 1) reply += ',';
        reply += "{'ARTIST':'A" + n + "','ALIAS':'','ARTISTID':'1','ALBUM':'T" + n +
                 "','ALBUMID':'2','DURATION':'300','FORMATS':'MP3128','MP3RID':'MP3_" + n +
                 "','NAME':'%E5%87%89" + n + "'}";
    }
    return reply + "]}; searchMusicResult(jsondata);}catch(e){jsonError(e)}";
}

// An MV search page (GBK) with `rows` results laid out as the site lays them out: singer
// "S<i>", title "T<i>", page "/mv/?id=<i>".
inline Text MvPageWithRows(int32_t rows) {
    Text page = "<html>\r\n<body>\r\n";
    for (int32_t i = 1; i <= rows; ++i) {
        const std::string n = std::to_string(i);
        page += "\t\t\t<div class=\"c-image page-pic\">\r\n\t\t\t\t\t<a href=\"/mv/?id=" + n +
                "\" target=\"_blank\"></a>\r\n\t\t\t\t</div>\r\n"
                "\t\t\t\t\t<div class=\"c-abstract\">\r\n\t\t\t\t\t\t<em>T" +
                n +
                "</em>\r\n\t\t\t\t\t</div>\r\n\t\t\t\t\t<div class=\"structure-words-vertical\">"
                "\r\n\t\t\t\t\t\t<span>\r\n\t\t\t\t\t\t\t<span class=\"preBold\">"
                "\xB8\xE8\xCA\xD6\xA3\xBA</span>S" +
                n + "\r\n\t\t\t\t\t\t</span>\r\n";
    }
    return page + "</body>\r\n</html>\r\n";
}

}  // namespace tunelark::test
