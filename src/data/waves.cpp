// Wave access: header fields for layout version 1, host calls for any other layout.
#include "waves.h"

#include <cstddef>
#include <cstring>

#include "data/elements.h"
#include "data/number_types.h"
#include "host/kit.h"

namespace ztk {

namespace {

// Answers for a wave's type, size and data and moves single points in or out, choosing on each
// call between the header in memory and the host. On the direct path a numeric access goes from
// the number type through the type check and the linear index to the element load or store;
// otherwise the host gets the same arguments. Text points and change notices go to the host
// whatever the layout. The handle is dereferenced anew for each header read, so no block address
// is kept from one call to the next.
constexpr std::int16_t kDirectLayout = 1;

template <typename T>
T HeaderField(Handle wave, std::size_t offset) {
    T value;
    // Copied bytewise, so the field needs no alignment and the header is never accessed through a
    // T pointer.
    std::memcpy(&value, *wave + offset, sizeof value);
    return value;
}

bool IsDirect(Handle wave) {
    return HeaderField<std::int16_t>(wave, offsetof(zep::WaveHeader, layoutVersion)) == kDirectLayout;
}

int HeaderNumberType(Handle wave) { return HeaderField<std::int16_t>(wave, offsetof(zep::WaveHeader, numberType)); }

char* HeaderDataStart(Handle wave) { return *wave + zep::kWaveDataOffset; }

// The checks the direct path makes before the index, in the host's order.
int CheckNumericWave(int numberType) {
    // With the complex bit gone, code 1 counts as text and 257 as 256.
    const int elementCode = numberType & ~kComplexBit;
    if (elementCode == kTextType) return kTextWave;
    if (elementCode == kReferenceType256 || elementCode == kReferenceType16384) return kUnsupportedNumberType;
    return 0;
}

int AsCode(std::int64_t result) { return static_cast<int>(result); }

}  // namespace

int GetWaveNumberType(Handle wave) {
    if (IsDirect(wave)) return HeaderNumberType(wave);
    return AsCode(Call(zep::kCallWaveType, wave));
}

std::int64_t GetWavePointCount(Handle wave) {
    if (IsDirect(wave)) return HeaderField<std::int64_t>(wave, offsetof(zep::WaveHeader, pointCount));
    return Call(zep::kCallWavePoints, wave);
}

void* GetWaveDataStart(Handle wave) {
    if (IsDirect(wave)) return HeaderDataStart(wave);
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(Call(zep::kCallWaveData, wave)));
}

int NotifyWaveChanged(Handle wave) { return AsCode(Call(zep::kCallNotifyWaveChanged, wave)); }

int LinearPointIndex(Handle wave, const std::int64_t indices[kDimensionIndexCount], std::int64_t* pointIndex) {
    std::int64_t sizes[kMaxDimensions];
    // The sizes come from the header without a layout test: a caller must know the wave is direct,
    // as the two numeric routines below do.
    std::memcpy(sizes, *wave + offsetof(zep::WaveHeader, dimensionSizes), sizeof sizes);
    std::int64_t linear = 0;
    std::int64_t stride = 1;
    // Dimension 0 is checked even when its size is 0, so an empty wave refuses every index.
    for (int d = 0; d < kMaxDimensions && (d == 0 || sizes[d] != 0); ++d) {
        if (indices[d] < 0 || indices[d] >= sizes[d]) return kIndexOutOfRange;
        // Dimension 0 varies fastest: sizes 3 and 4 with indices 2 and 1 give 2 + 1 * 3 = 5.
        linear += indices[d] * stride;
        stride *= sizes[d];
    }
    *pointIndex = linear;
    return 0;
}

int ReadNumericPoint(Handle wave, const std::int64_t indices[kDimensionIndexCount], double value[2]) {
    if (!IsDirect(wave)) return AsCode(Call(zep::kCallReadNumericPoint, wave, indices, value));
    const int numberType = HeaderNumberType(wave);
    if (int error = CheckNumericWave(numberType)) return error;
    std::int64_t pointIndex = 0;
    // Checked after the type, so a text wave with a bad index answers 412 and not 414.
    if (int error = LinearPointIndex(wave, indices, &pointIndex)) return error;
    return LoadElementAsDouble(numberType, HeaderDataStart(wave), pointIndex, value);
}

int WriteNumericPoint(Handle wave, const std::int64_t indices[kDimensionIndexCount], const double value[2]) {
    if (!IsDirect(wave)) return AsCode(Call(zep::kCallWriteNumericPoint, wave, indices, value));
    const int numberType = HeaderNumberType(wave);
    if (int error = CheckNumericWave(numberType)) return error;
    std::int64_t pointIndex = 0;
    if (int error = LinearPointIndex(wave, indices, &pointIndex)) return error;
    // The direct store sends the host no notice; NotifyWaveChanged is a separate call.
    return StoreElementFromDouble(numberType, HeaderDataStart(wave), pointIndex, value);
}

int ReadTextPoint(Handle wave, const std::int64_t indices[kDimensionIndexCount], Handle text) {
    return AsCode(Call(zep::kCallReadTextPoint, wave, indices, text));
}

int WriteTextPoint(Handle wave, const std::int64_t indices[kDimensionIndexCount], Handle text) {
    return AsCode(Call(zep::kCallWriteTextPoint, wave, indices, text));
}

}  // namespace ztk
