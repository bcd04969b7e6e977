// How long reading a search reply takes as the reply grows: the time per row should stay flat.
// Prints one line per size and catalogue, wall time and the process's CPU time (the machine may
// be shared); not a test.
#include <chrono>
#include <cstdio>
#include <ctime>

#include "catalog/CatalogSearch.h"
#include "tests/catalog/LargeReplies.h"

namespace {

template <typename Parse>
void Measure(const char* catalogue, int32_t rows, const tunelark::Text& reply, Parse parse) {
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    const auto parsed = parse(reply);
    const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%-5s %7d rows  %9zu bytes  wall %6.3f s  cpu %6.3f s  %5.2f us/row  %s\n",
                catalogue, rows, reply.size(), took.count(), cpu, cpu * 1e6 / rows,
                parsed ? "parsed whole" : "refused");
}

}  // namespace

int main() {
    using namespace tunelark;
    for (const int32_t rows : {1'000, 10'000, 100'000}) {
        Measure("music", rows, test::MusicReplyWithRows(rows), [rows](const Text& reply) {
            const auto found = ParseMusicSearchReply(reply, "http://mv");
            return found && found->size() == static_cast<size_t>(rows);
        });
        Measure("mv", rows, test::MvPageWithRows(rows), [rows](const Text& reply) {
            const auto found = ParseMvSearchPage(reply, "http://mv");
            return found && found->size() == static_cast<size_t>(rows);
        });
    }
    return 0;
}
