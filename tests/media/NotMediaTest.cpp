// Replies and files that are not media: refused from their first bytes when their Content-Type
// agrees, and named in words by the check of the whole file.
#include <gtest/gtest.h>

#include <random>

#include "media/MediaCheck.h"
#include "tests/media/MediaTools.h"

namespace tunelark {
namespace {

const std::string kPage = "<!DOCTYPE html>\n<html><head><title>404</title></head><body>" +
                          std::string(2048, ' ') + "</body></html>";
const std::string kJson = R"({"code": 403, "message": "token expired"})";
const std::string kMp3Start = std::string("ID3\x04\x00\x00\x00\x00\x00\x0A", 10) + "TIT2" +
                              std::string("\x00\x00\x00\x02\x00\x00\x03x\xFF\xFB\x90\x64", 12);

TEST(NotMediaTest, ReplyRefusedWhenTypeAndBytesAgree) {
    struct Case {
        const char* type;
        std::string bytes;
        int64_t size;
        MediaRole role;
        std::optional<std::string> words;
    };
    const Case cases[] = {
        {"text/html; charset=utf-8", kPage, 2150, MediaRole::Song,
         "the server sent a web page (text/html, 2.1 KiB), not a song"},
        {"TEXT/HTML", "\xEF\xBB\xBF  <html>", -1, MediaRole::Mv,
         "the server sent a web page (text/html, 11 B), not an MV"},
        {"application/json", kJson, 41, MediaRole::Song,
         "the server sent JSON (application/json, 41 B), not a song"},
        {"application/problem+json", "[1, 2]", 6, MediaRole::Mv,
         "the server sent JSON (application/problem+json, 6 B), not an MV"},
        {"text/plain", "Access denied\r\n", 15, MediaRole::Song,
         "the server sent text (text/plain, 15 B), not a song"},
        {"application/xml", "<?xml version=\"1.0\"?><Error/>", 3 << 20, MediaRole::Song,
         "the server sent an XML document (application/xml, 3.0 MiB), not a song"},
        // The bytes decide: media under a wrong type is kept, and so is a page under a media
        // type (the check of the whole file words that one).
        {"text/html", kMp3Start, 4 << 20, MediaRole::Song, std::nullopt},
        {"audio/mpeg", kPage, 2150, MediaRole::Song, std::nullopt},
        {"application/octet-stream", kJson, 41, MediaRole::Song, std::nullopt},
        {"", kPage, 2150, MediaRole::Song, std::nullopt},
        {"text/html", "", 0, MediaRole::Song, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NotMediaReply(c.type, c.bytes, c.size, c.role), c.words)
            << c.type << " " << c.bytes;
    }
}

TEST(NotMediaTest, FilesThatAreNotMediaAreNamed) {
    std::mt19937 random(7);
    std::string noise(300 * 1024, '\0');
    for (char& byte : noise) byte = static_cast<char>(random());
    struct Case {
        const char* name;
        std::string bytes;
        MediaRole role;
        const char* words;
    };
    const Case cases[] = {
        {"page.mp3", kPage, MediaRole::Song, "the server sent a web page (2.1 KiB), not a song"},
        {"reply.mp4", kJson, MediaRole::Mv, "the server sent JSON (41 B), not an MV"},
        {"words.mp3", "Forbidden", MediaRole::Song, "the server sent text (9 B), not a song"},
        {"empty.mp3", "", MediaRole::Song, "the server sent an empty reply, not a song"},
        {"noise.mp3", noise, MediaRole::Song,
         "the server sent 300.0 KiB of data no player can read, not a song"},
    };
    for (const Case& c : cases) {
        const auto file = test::ScratchFolder() / c.name;
        test::WriteBytes(file, c.bytes);
        const MediaCheck check = CheckMedia(file, c.role);
        EXPECT_EQ(check.verdict, MediaVerdict::NotMedia) << c.name;
        EXPECT_EQ(check.message, c.words) << c.name;
        EXPECT_EQ(check.extension, "") << c.name;
        // The same bytes held in memory are judged alike.
        EXPECT_EQ(CheckMediaBytes(c.bytes, c.role).message, c.words) << c.name;
    }
}

}  // namespace
}  // namespace tunelark
