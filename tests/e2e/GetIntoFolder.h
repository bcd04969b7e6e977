#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CliProcess.h"
#include "SharedStandIn.h"
#include "tests/download/DownloadTestSupport.h"

namespace tunelark::test {

// Tests of `tunelark-cli get` against the shared stand-in, each into a folder of its own.
class GetIntoFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SharedStandIn::ServeThePrograms()) << "the stand-in did not start";
    }
    CliResult Get(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "get");
        arguments.insert(arguments.end(), {"--dir", folder_.Path().string()});
        return RunCli(arguments);
    }

    TempFolder folder_;
};

}  // namespace tunelark::test
