// Wave blocks in both layouts, and point access by tarq itself and for the host calls.
#include "wave.h"

#include <cstddef>
#include <cstring>

#include "data/error_codes.h"
#include "data/point_values.h"
#include "host/memory.h"

namespace tarq {

namespace {

// Builds the memory block behind each wave and gives checked access to its points. Create and
// Remake both go through Build, which checks the type and sizes, assembles header and data in a
// temporary buffer, copies that into the handle and only then updates the wave's fields.
// PointIndex turns dimension indices into the linear point that the read and write methods take.
// Numbers live in the block and are converted by LoadPoint and StorePoint; texts live in texts_,
// one entry for each point.
constexpr std::size_t kJunkedHeaderSize = 512;  // layout 2: the data is not where layout 1 has it
constexpr unsigned char kJunk = 0xA5;
constexpr std::int64_t kMaxPoints = std::int64_t{1} << 28;

std::size_t DataOffset(int layout) { return layout == 1 ? zep::kWaveDataOffset : kJunkedHeaderSize; }

template <typename T>
void PutField(std::vector<char>& block, std::size_t offset, T value) {
    std::memcpy(block.data() + offset, &value, sizeof value);
}

}  // namespace

// Sizes {3, 4, 0, 0} give 12 points, {0, 0, 0, 0} give an empty wave of 0 points, and {3, 0, 2, 0}
// give -1 because a size follows the end of the list.
std::int64_t Wave::PointCount(const std::int64_t sizes[kWaveDimensions]) {
    std::int64_t points = 1;
    bool ended = false;
    for (int d = 0; d < kWaveDimensions; ++d) {
        if (sizes[d] < 0 || (ended && sizes[d] != 0)) return -1;
        if (sizes[d] == 0) {
            ended = true;
            if (d == 0) points = 0;
            continue;
        }
        // Testing the size by itself first keeps the product from overflowing: both factors are
        // then at most 2^28, so it stays within 2^56.
        if (sizes[d] > kMaxPoints || points * sizes[d] > kMaxPoints) return -1;
        points *= sizes[d];
    }
    return points;
}

// The caller's pointer is set only on success; after an error the half-made wave is destroyed
// here.
int Wave::Create(std::string name, int type, const std::int64_t sizes[kWaveDimensions], int layout,
                 std::unique_ptr<Wave>* wave) {
    std::unique_ptr<Wave> made(new Wave(std::move(name), layout));
    if (int error = made->Build(type, sizes)) return error;
    *wave = std::move(made);
    return 0;
}

Wave::~Wave() { DisposeHandle(handle_); }

int Wave::Remake(int type, const std::int64_t sizes[kWaveDimensions]) { return Build(type, sizes); }

// Bad types and sizes are refused before anything is changed, so a Remake that fails these checks
// leaves the wave as it was.
int Wave::Build(int type, const std::int64_t sizes[kWaveDimensions]) {
    if (type != kTextWaveType && !IsNumericType(type) && !IsReferenceType(type)) return kInvalidNumberType;
    const std::int64_t points = PointCount(sizes);
    if (points < 0) return kBadDimensions;

    const std::size_t dataOffset = DataOffset(layout_);
    // Three points of type 5, complex 64-bit floats, take 3 * 8 * 2 = 48 bytes. Text has element
    // size 0, so its block is the header alone.
    const std::size_t dataBytes =
        static_cast<std::size_t>(points) * static_cast<std::size_t>(ElementSize(type)) * ((type & kComplexBit) ? 2 : 1);
    std::vector<char> block(dataOffset + dataBytes, 0);
    if (layout_ == 1) {
        PutField(block, offsetof(zep::WaveHeader, pointCount), points);
        PutField(block, offsetof(zep::WaveHeader, numberType), static_cast<std::int16_t>(type));
        for (int d = 0; d < kWaveDimensions; ++d)
            PutField(block, offsetof(zep::WaveHeader, dimensionSizes) + 8 * d, sizes[d]);
    } else {
        std::memset(block.data(), kJunk, dataOffset);
    }
    // This must follow the junk fill, which would overwrite it; the version is the one field
    // written in both layouts.
    PutField(block, offsetof(zep::WaveHeader, layoutVersion), static_cast<std::int16_t>(layout_));

    if (!handle_) {
        handle_ = NewHandleWithBytes(block.data(), static_cast<std::int64_t>(block.size()));
        if (!handle_) return kOutOfMemory;
    } else {
        // The handle stays the same so that its holders see the remade wave. Success is judged by
        // reading the size back, and *handle_ is read only after resizing because the block may
        // have moved.
        SetHandleSize(handle_, static_cast<std::int64_t>(block.size()));
        if (GetHandleSize(handle_) != static_cast<std::int64_t>(block.size())) return kOutOfMemory;
        std::memcpy(*handle_, block.data(), block.size());
    }
    type_ = type;
    std::memcpy(sizes_, sizes, sizeof sizes_);
    points_ = points;
    // Old texts are dropped even when the type stays text. The text methods rely on this vector
    // having points_ entries.
    texts_.assign(type == kTextWaveType ? static_cast<std::size_t>(points) : 0, std::string());
    return 0;
}

// Counting starts at 1, so an empty wave has one dimension of size 0, and PointIndex then refuses
// whatever index it is given.
int Wave::Dimensions() const {
    int dimensions = 1;
    while (dimensions < kWaveDimensions && sizes_[dimensions] != 0) ++dimensions;
    return dimensions;
}

// Worked out afresh on each call; a pointer kept across Remake may be stale.
char* Wave::Data() const { return *handle_ + DataOffset(layout_); }

// The first dimension varies fastest: with sizes {3, 4}, indices {2, 1} give 2 + 1 * 3 = 5.
// Entries beyond the dimensions in use are ignored, and the result is left unset on an error.
int Wave::PointIndex(const std::int64_t indices[kWaveIndexCount], std::int64_t* point) const {
    std::int64_t linear = 0;
    std::int64_t stride = 1;
    for (int d = 0; d < Dimensions(); ++d) {
        if (indices[d] < 0 || indices[d] >= sizes_[d]) return kIndexOutOfRange;
        linear += indices[d] * stride;
        stride *= sizes_[d];
    }
    *point = linear;
    return 0;
}

int Wave::ReadNumber(std::int64_t point, double pair[2]) const {
    if (IsText()) return kTextWaveAccess;
    // Without this test LoadPoint would answer 0 for a reference type, as if it were a number.
    if (IsReferenceType(type_)) return kUnsupportedNumberType;
    if (point < 0 || point >= points_) return kIndexOutOfRange;
    LoadPoint(type_, Data(), point, pair);
    return 0;
}

int Wave::WriteNumber(std::int64_t point, const double pair[2]) {
    if (IsText()) return kTextWaveAccess;
    if (IsReferenceType(type_)) return kUnsupportedNumberType;
    if (point < 0 || point >= points_) return kIndexOutOfRange;
    StorePoint(type_, Data(), point, pair);
    return 0;
}

int Wave::ReadText(std::int64_t point, std::string* text) const {
    if (!IsText()) return kNumericWaveAccess;
    if (point < 0 || point >= points_) return kIndexOutOfRange;
    *text = texts_[static_cast<std::size_t>(point)];
    return 0;
}

int Wave::WriteText(std::int64_t point, std::string text) {
    if (!IsText()) return kNumericWaveAccess;
    if (point < 0 || point >= points_) return kIndexOutOfRange;
    texts_[static_cast<std::size_t>(point)] = std::move(text);
    return 0;
}

}  // namespace tarq
