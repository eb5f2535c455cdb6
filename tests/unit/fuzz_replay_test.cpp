// The fuzz targets' seeds and the inputs that once found a fault, replayed through the targets'
// own bodies, so that every build (and the sanitizer build of CI) keeps them fixed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "targets.h"

namespace ztk::testing {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> KeptInputs(const std::string& target) {
    std::vector<fs::path> files;
    for (const char* kind : {"corpus", "regressions"}) {
        const fs::path directory = fs::path(FUZZ_DIRECTORY) / kind / target;
        if (!fs::is_directory(directory)) continue;
        for (const auto& entry : fs::directory_iterator(directory))
            if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class FuzzReplayTest : public ::testing::TestWithParam<fuzz::FuzzTarget> {
protected:
    void TearDown() override { fuzz::EndFuzzSession(); }
};

TEST_P(FuzzReplayTest, KeptInputsPass) {
    const std::vector<fs::path> inputs = KeptInputs(GetParam().name);
    ASSERT_FALSE(inputs.empty()) << "no seeds for " << GetParam().name;
    for (const fs::path& input : inputs) {
        SCOPED_TRACE(input.string());
        std::ifstream file(input, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        // A body aborts on a broken promise; the sanitizers stop it on a bad access.
        EXPECT_EQ(GetParam().body(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplayTest, ::testing::ValuesIn(fuzz::kFuzzTargets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ztk::testing
