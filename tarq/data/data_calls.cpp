// The wave and variable host calls, answered from tarq's data store. A wave handle tarq did not
// make is refused (330) rather than read; a point's value pair is written only on success.
#include "data_calls.h"

#include <cstring>
#include <string>

#include "data/error_codes.h"
#include "data/point_values.h"
#include "host/host.h"

namespace tarq {

namespace {

// Host calls arrive as arrays of 64-bit integers, and each answer turns its items back into
// addresses, looks up a wave or variable in the host's store and works on the object found there.
// Point accesses go through one chain: handle, index array, then the value's address, so the first
// of these that fails decides the error. The value itself leaves through a caller's address, while
// the return is a code with 0 for success; the plain wave queries return their answer directly.
constexpr std::int64_t kNoType = -1;  // the type answered for a handle that is no wave
constexpr int kDoubleType = 4;

// Nothing is checked here, so a caller tests the item for 0 before it dereferences the result.
template <typename T>
T* Address(std::int64_t item) {
    return reinterpret_cast<T*>(static_cast<std::intptr_t>(item));
}

// The handle is compared with those in the store and not dereferenced, so an arbitrary number
// gives null.
Wave* WaveOf(Host& host, std::int64_t item) { return host.Data().WaveByHandle(Address<void>(item)); }

// The wave of item 0 and the linear point of the index array in item 1.
int FindPoint(Host& host, const std::int64_t* items, Wave** wave, std::int64_t* point) {
    *wave = WaveOf(host, items[0]);
    // The wave is tested before the index address: a bad handle with a null index answers kNoWave.
    if (!*wave) return kNoWave;
    if (!items[1]) return kNullAddress;
    return (*wave)->PointIndex(Address<const std::int64_t>(items[1]), point);
}

// The checks of a numeric access come before the index's, as the library's own path has them.
int CheckNumeric(const Wave& wave) {
    // Text is tested before reference types, and both before the point is worked out.
    if (wave.IsText()) return kTextWaveAccess;
    if (IsReferenceType(wave.Type())) return kUnsupportedNumberType;
    return 0;
}

}  // namespace

std::int64_t AnswerNotifyWaveChanged(Host& host, const std::int64_t* items) {
    return WaveOf(host, items[0]) ? 0 : kNoWave;
}

std::int64_t AnswerWaveType(Host& host, const std::int64_t* items) {
    const Wave* wave = WaveOf(host, items[0]);
    return wave ? wave->Type() : kNoType;
}

std::int64_t AnswerWavePoints(Host& host, const std::int64_t* items) {
    const Wave* wave = WaveOf(host, items[0]);
    // 0 also stands for an unknown handle, since this call has no error code to return.
    return wave ? wave->Points() : 0;
}

std::int64_t AnswerWaveData(Host& host, const std::int64_t* items) {
    const Wave* wave = WaveOf(host, items[0]);
    return wave ? static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(wave->Data())) : 0;
}

std::int64_t AnswerReadNumericPoint(Host& host, const std::int64_t* items) {
    Wave* wave = WaveOf(host, items[0]);
    if (!wave) return kNoWave;
    // A text wave read with a bad index therefore answers kTextWaveAccess, not the index's error.
    // FindPoint then looks the same handle up again.
    if (int error = CheckNumeric(*wave)) return error;
    std::int64_t point = 0;
    if (int error = FindPoint(host, items, &wave, &point)) return error;
    if (!items[2]) return kNullAddress;
    return wave->ReadNumber(point, Address<double>(items[2]));
}

std::int64_t AnswerWriteNumericPoint(Host& host, const std::int64_t* items) {
    Wave* wave = WaveOf(host, items[0]);
    if (!wave) return kNoWave;
    if (int error = CheckNumeric(*wave)) return error;
    std::int64_t point = 0;
    if (int error = FindPoint(host, items, &wave, &point)) return error;
    // Tested after the index, so an index error outranks a null value address.
    if (!items[2]) return kNullAddress;
    return wave->WriteNumber(point, Address<const double>(items[2]));
}

std::int64_t AnswerReadTextPoint(Host& host, const std::int64_t* items) {
    Wave* wave = nullptr;
    std::int64_t point = 0;
    if (int error = FindPoint(host, items, &wave, &point)) return error;
    Handle text = Address<char*>(items[2]);
    if (!text) return kNullAddress;
    // The text is read into a local first, so a failed read leaves the caller's handle at its old
    // size.
    std::string value;
    if (int error = wave->ReadText(point, &value)) return error;
    const auto size = static_cast<std::int64_t>(value.size());
    SetHandleSize(text, size);
    // The size is read back to learn whether the resize worked. The handle is dereferenced only
    // after that, so a block that moved is still found.
    if (GetHandleSize(text) != size) return kOutOfMemory;
    if (size > 0) std::memcpy(*text, value.data(), value.size());
    return 0;
}

std::int64_t AnswerWriteTextPoint(Host& host, const std::int64_t* items) {
    Wave* wave = nullptr;
    std::int64_t point = 0;
    if (int error = FindPoint(host, items, &wave, &point)) return error;
    Handle text = Address<char*>(items[2]);
    if (!text) return kNullAddress;
    // The length comes from the handle, so the text needs no terminator and may hold zero bytes.
    return wave->WriteText(point, std::string(*text, static_cast<std::size_t>(GetHandleSize(text))));
}

// Output variables are the host's to create; tarq creates one the first time it is stored.
std::int64_t AnswerStoreOutputNumber(Host& host, const std::int64_t* items) {
    if (!items[0] || !items[1]) return kNullAddress;
    // This replaces the whole variable: a complex one of that name becomes real with imaginary
    // part 0. A name held by a string or wave is refused by SetVariable.
    return host.Data().SetVariable(Address<const char>(items[0]), {false, *Address<const double>(items[1]), 0});
}

std::int64_t AnswerStoreOutputString(Host& host, const std::int64_t* items) {
    if (!items[0] || !items[1]) return kNullAddress;
    // The text ends at its first zero byte, as no length comes with it.
    return host.Data().SetString(Address<const char>(items[0]), Address<const char>(items[1]));
}

std::int64_t AnswerGetNamedVariableType(Host& host, const std::int64_t* items) {
    if (!items[0] || !items[1]) return kNullAddress;
    const char* name = Address<const char>(items[0]);
    auto* type = Address<std::int32_t>(items[1]);
    if (const NumericVariable* variable = host.Data().FindVariable(name)) {
        *type = kDoubleType | (variable->isComplex ? kComplexBit : 0);
        return 0;
    }
    if (host.Data().FindString(name)) {
        *type = kTextWaveType;
        return 0;
    }
    // Only a wave or nothing can be left here, giving kNameInUse or kUnknownName; the type is not
    // written.
    return host.Data().CheckKind(name, ObjectKind::kVariable);
}

std::int64_t AnswerStoreNumberInVariable(Host& host, const std::int64_t* items) {
    if (!items[0] || !items[1] || !items[2]) return kNullAddress;
    const char* name = Address<const char>(items[0]);
    NumericVariable* variable = host.Data().FindVariable(name);
    // Unlike the output calls, this one creates nothing. A string answers kWrongValueType, a wave
    // kNameInUse, an absent name kUnknownName.
    if (!variable)
        return host.Data().FindString(name) ? kWrongValueType : host.Data().CheckKind(name, ObjectKind::kVariable);
    variable->real = *Address<const double>(items[1]);
    // The third item must be non-null even for a real variable, though it is read only for a
    // complex one.
    if (variable->isComplex) variable->imaginary = *Address<const double>(items[2]);
    return 0;
}

std::int64_t AnswerStoreTextInVariable(Host& host, const std::int64_t* items) {
    const std::int64_t length = items[2];
    // A null text is accepted with length 0 and empties the string; a negative length is refused.
    if (!items[0] || length < 0 || (length > 0 && !items[1])) return kNullAddress;
    const char* name = Address<const char>(items[0]);
    std::string* text = host.Data().FindString(name);
    if (!text)
        return host.Data().FindVariable(name) ? kWrongValueType : host.Data().CheckKind(name, ObjectKind::kString);
    // The empty literal keeps a null pointer out of assign.
    text->assign(Address<const char>(items[1]) ? Address<const char>(items[1]) : "", static_cast<std::size_t>(length));
    return 0;
}

}  // namespace tarq
