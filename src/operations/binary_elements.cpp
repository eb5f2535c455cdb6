// The binary operations' shared pieces: the line's element type and whole waves as blocks.
#include "operations/binary_elements.h"

#include "data/number_types.h"
#include "data/store_rules.h"
#include "data/waves.h"

namespace ztk {

int LineNumberType(const NumberFlag& dataType, bool dropComplex) {
    const int code = dataType.present ? StoreRuleToInt32Pattern(dataType.value) : kInt8Type;
    return dropComplex ? code & ~kComplexBit : code;
}

int GetWaveElements(Handle wave, WaveElements* elements) {
    elements->numberType = GetWaveNumberType(wave);
    if (elements->numberType == kTextType) return kTextNumberType;
    ElementType& type = elements->type;
    if (const int error = DecodeNumberType(elements->numberType, &type.size, &type.format, &type.isComplex))
        return error;
    const std::int64_t points = GetWavePointCount(wave);
    // A count too large to double is far beyond any transfer already; it only must not wrap.
    elements->count = points < 0 ? 0 : points;
    if (type.isComplex) elements->count = elements->count > INT64_MAX / 2 ? INT64_MAX : 2 * elements->count;
    return 0;
}

bool TransferByteCount(std::int64_t count, int size, std::uint64_t* bytes) {
    // No multiplication before the count is known to be small, so nothing can wrap around.
    if (count < 0 || static_cast<std::uint64_t>(count) > kLongestTransfer / static_cast<std::uint64_t>(size)) {
        *bytes = 0;
        return false;
    }
    *bytes = static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(size);
    return true;
}

}  // namespace ztk
