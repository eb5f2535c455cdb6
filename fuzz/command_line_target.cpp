// tarq's template compiler and command-line parser. The first byte picks one of the nineteen
// templates the library registers (or, past them, makes the rest of the input a template of its
// own to compile); the rest is the line read against it.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/data_commands.h"
#include "data/data_store.h"
#include "language/command_line.h"
#include "language/template_compiler.h"
#include "operations/registration.h"
#include "targets.h"

namespace ztk::fuzz {

namespace {

constexpr int kTemplateCount = 19;

struct CompiledTemplates {
    CompiledTemplates() {
        for (int i = 0; i < kTemplateCount; ++i) {
            std::string problem;
            FUZZ_CHECK(tarq::CompileTemplate(kOperations[i].cmdTemplate, &layouts[i], &problem) == 0);
            FUZZ_CHECK(layouts[i].size <= static_cast<int>(kOperations[i].blockSize));
        }
        // Names a line may refer to: a variable, a string and waves of a few kinds.
        const std::int64_t sizes[4] = {5, 0, 0, 0};
        const std::int64_t matrix[4] = {3, 2, 0, 0};
        FUZZ_CHECK(data.SetVariable("v1", {}) == 0);
        FUZZ_CHECK(data.SetString("s1", "a\r") == 0);
        tarq::Wave* wave = nullptr;
        FUZZ_CHECK(data.MakeWave("w1", 4, sizes, false, &wave) == 0);
        FUZZ_CHECK(data.MakeWave("w2", 72, matrix, false, &wave) == 0);
        FUZZ_CHECK(data.MakeWave("t1", 0, sizes, false, &wave) == 0);
    }
    tarq::TemplateLayout layouts[kTemplateCount];
    tarq::DataStore data;
};

// Every value the parser wrote lies inside the block.
void CheckLayoutFits(const tarq::TemplateLayout& layout) {
    auto fits = [&](const tarq::ParameterLayout& parameter) {
        FUZZ_CHECK(parameter.count >= 1 && parameter.count <= tarq::kMaxRepeat);
        FUZZ_CHECK(parameter.ValueOffset(parameter.count - 1) + tarq::ValueBytes(parameter.type) <= layout.size);
        FUZZ_CHECK(parameter.SetOffset(parameter.count - 1) + tarq::kWordBytes <= layout.size);
    };
    for (const auto& flag : layout.flags)
        for (const auto& parameter : flag.parameters) fits(parameter);
    for (const auto& keyword : layout.keywords)
        for (const auto& parameter : keyword.parameters) fits(parameter);
    for (const auto& parameter : layout.parameters) fits(parameter);
    FUZZ_CHECK(layout.trailerOffset + tarq::kTrailerWords * tarq::kWordBytes <= layout.size);
}

}  // namespace

int FuzzCommandLine(const std::uint8_t* data, std::size_t size) {
    static CompiledTemplates templates;
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    tarq::TemplateLayout own;
    const tarq::TemplateLayout* layout = nullptr;
    if (data[0] < kTemplateCount) {
        layout = &templates.layouts[data[0]];
    } else {
        // A template of the input's own, then the line after its first newline against it.
        const std::size_t end = text.find('\n');
        std::string problem;
        if (tarq::CompileTemplate(text.substr(0, end), &own, &problem) != 0) {
            FUZZ_CHECK(!problem.empty());
            return 0;
        }
        CheckLayoutFits(own);
        if (end == std::string_view::npos) return 0;
        layout = &own;
    }

    tarq::ParameterBlock block;
    std::string problem;
    const auto values = tarq::NewStoreValues(templates.data);
    const std::string_view line = data[0] < kTemplateCount ? text : text.substr(text.find('\n') + 1);
    if (tarq::ParseCommandLine(line, *layout, values.get(), templates.data, &block, &problem) != 0) {
        FUZZ_CHECK(!problem.empty());
        return 0;
    }
    FUZZ_CHECK(block.Bytes().size() == static_cast<std::size_t>(layout->size));
    return 0;
}

}  // namespace ztk::fuzz
