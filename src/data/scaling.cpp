// Scaling a block of elements in place: one generated loop per element type.
#include "data/scaling.h"

#include <cstring>

#include "data/conversion.h"

namespace ztk {
namespace {

template <typename Element>
void ScaleLoop(unsigned char* data, double offset, double multiplier, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i, data += sizeof(Element)) {
        Element element;
        std::memcpy(&element, data, sizeof element);
        // Two statements: the sum is rounded to a double before the product is taken.
        double value = ConvertElement<double>(element) + offset;
        value *= multiplier;
        element = ConvertElement<Element>(value);
        std::memcpy(data, &element, sizeof element);
    }
}

}  // namespace

void ScaleElements(std::int32_t numberType, void* data, const double* offset,
                   const double* multiplier, std::int64_t count) {
    // Exact comparisons: a NaN equals nothing, so a NaN offset or multiplier goes on to scale.
    if (*offset == 0.0 && *multiplier == 1.0) return;
    auto* bytes = static_cast<unsigned char*>(data);
    switch (numberType) {
        case 2: ScaleLoop<float>(bytes, *offset, *multiplier, count); break;
        case 4: ScaleLoop<double>(bytes, *offset, *multiplier, count); break;
        case 8: ScaleLoop<std::int8_t>(bytes, *offset, *multiplier, count); break;
        case 16: ScaleLoop<std::int16_t>(bytes, *offset, *multiplier, count); break;
        case 32: ScaleLoop<std::int32_t>(bytes, *offset, *multiplier, count); break;
        case 128: ScaleLoop<std::int64_t>(bytes, *offset, *multiplier, count); break;
        case 72: ScaleLoop<std::uint8_t>(bytes, *offset, *multiplier, count); break;
        case 80: ScaleLoop<std::uint16_t>(bytes, *offset, *multiplier, count); break;
        case 96: ScaleLoop<std::uint32_t>(bytes, *offset, *multiplier, count); break;
        case 192: ScaleLoop<std::uint64_t>(bytes, *offset, *multiplier, count); break;
        default: break;
    }
}

}  // namespace ztk
