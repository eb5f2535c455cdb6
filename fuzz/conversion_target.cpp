// ConvertElements, ReverseElementBytes and ScaleElements on arbitrary element types, number-type
// codes, counts and bytes. Each array is exactly as long as its count needs, so that touching
// one byte more is caught.
#include <cstring>
#include <memory>
#include <vector>

#include "data/conversion.h"
#include "data/number_types.h"
#include "data/scaling.h"
#include "targets.h"

namespace ztk::fuzz {

namespace {

// Takes a value of type T off the front of the input; zero when the input has run out.
template <typename T>
T Take(const std::uint8_t*& data, std::size_t& size) {
    T value{};
    const std::size_t n = std::min(size, sizeof value);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

bool ValidElement(int elementSize, int format) {
    const bool sizeOk = elementSize == 1 || elementSize == 2 || elementSize == 4 || elementSize == 8;
    return sizeOk && format >= 1 && format <= 3 && !(format == 3 && elementSize < 4);
}

}  // namespace

int FuzzConversion(const std::uint8_t* data, std::size_t size) {
    const auto sourceSize = static_cast<int>(Take<std::int8_t>(data, size));
    const auto sourceFormat = static_cast<int>(Take<std::int8_t>(data, size));
    const auto destinationSize = static_cast<int>(Take<std::int8_t>(data, size));
    const auto destinationFormat = static_cast<int>(Take<std::int8_t>(data, size));
    const auto numberType = static_cast<std::int32_t>(Take<std::int16_t>(data, size));
    const auto wantedCount = static_cast<std::int64_t>(Take<std::int8_t>(data, size));  // may be negative
    const auto offset = Take<double>(data, size);
    const auto multiplier = Take<double>(data, size);

    // Conversion: the count the bytes can feed, or the (negative or zero) count asked for.
    const bool valid = ValidElement(sourceSize, sourceFormat) && ValidElement(destinationSize, destinationFormat);
    const std::int64_t room = valid ? static_cast<std::int64_t>(size) / sourceSize : 0;
    const std::int64_t count = wantedCount <= 0 ? wantedCount : std::min(room, wantedCount);
    const std::size_t sourceBytes = valid && count > 0 ? static_cast<std::size_t>(count * sourceSize) : 0;
    const std::size_t destinationBytes = valid && count > 0 ? static_cast<std::size_t>(count * destinationSize) : 0;

    std::vector<std::uint8_t> source(data, data + sourceBytes);
    std::vector<std::uint8_t> destination(destinationBytes);
    const int result = ConvertElements(source.data(), destination.data(), valid ? count : wantedCount, sourceSize,
                                       sourceFormat, destinationSize, destinationFormat);
    FUZZ_CHECK(valid ? result != kConvertBadType : result == kConvertBadType);

    // In place: one block big enough for the larger of the two.
    if (valid && count > 0) {
        std::vector<std::uint8_t> block(std::max(sourceBytes, destinationBytes));
        std::memcpy(block.data(), data, sourceBytes);
        ConvertElements(block.data(), block.data(), count, sourceSize, sourceFormat, destinationSize,
                        destinationFormat);
        if (sourceSize == destinationSize && sourceFormat == destinationFormat)
            FUZZ_CHECK(std::memcmp(block.data(), data, sourceBytes) == 0);
        ReverseElementBytes(block.data(), destinationSize, count);
        ReverseElementBytes(block.data(), destinationSize, count);
    }
    ReverseElementBytes(source.data(), sourceSize, count <= 0 ? count : 0);

    // Scaling in the block's own number type, the count asked for limited to what the bytes hold.
    int elementSize = 0, format = 0, isComplex = 0;
    const bool numeric = DecodeNumberType(numberType, &elementSize, &format, &isComplex) == 0;
    const std::int64_t pointBytes = numeric ? static_cast<std::int64_t>(elementSize) * (isComplex ? 2 : 1) : 1;
    const std::int64_t scaleCount =
        wantedCount <= 0 ? wantedCount
                         : std::min(static_cast<std::int64_t>(size) / pointBytes, wantedCount);
    const std::size_t scaleBytes = scaleCount > 0 ? static_cast<std::size_t>(scaleCount * pointBytes) : 0;
    std::vector<std::uint8_t> scaled(data, data + scaleBytes);
    ScaleElements(numberType, scaled.data(), &offset, &multiplier, numeric ? scaleCount : wantedCount);
    return 0;
}

}  // namespace ztk::fuzz
