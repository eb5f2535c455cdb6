// tarq's answers to the library's wave and variable host calls. Each takes the host and the
// call's items and returns the call's result.
#pragma once

#include <cstdint>

namespace tarq {

class Host;

std::int64_t AnswerNotifyWaveChanged(Host& host, const std::int64_t* items);
std::int64_t AnswerWaveType(Host& host, const std::int64_t* items);
std::int64_t AnswerWavePoints(Host& host, const std::int64_t* items);
std::int64_t AnswerWaveData(Host& host, const std::int64_t* items);
std::int64_t AnswerReadNumericPoint(Host& host, const std::int64_t* items);
std::int64_t AnswerWriteNumericPoint(Host& host, const std::int64_t* items);
std::int64_t AnswerReadTextPoint(Host& host, const std::int64_t* items);
std::int64_t AnswerWriteTextPoint(Host& host, const std::int64_t* items);

std::int64_t AnswerStoreOutputNumber(Host& host, const std::int64_t* items);
std::int64_t AnswerStoreOutputString(Host& host, const std::int64_t* items);
std::int64_t AnswerGetNamedVariableType(Host& host, const std::int64_t* items);
std::int64_t AnswerStoreNumberInVariable(Host& host, const std::int64_t* items);
std::int64_t AnswerStoreTextInVariable(Host& host, const std::int64_t* items);

}  // namespace tarq
