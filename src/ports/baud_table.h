// The baud-rate table: records store a row index, never a rate.
#pragma once

#include <cstdint>

namespace ztk {

constexpr int kDefaultBaudIndex = 5;  // 9600 baud
constexpr int kInvalidBaudRate = 10002;
constexpr int kBaudRateUnavailable = 10043;

struct BaudRow {
    std::int32_t index;
    std::int32_t rate;
    std::int32_t unused;  // 1 in every row, never consulted
    std::int32_t available;
};

// The rows, ended by a row of index -1.
extern const BaudRow kBaudTable[];

// rate -> index (0 until found): 0, 10002 for a rate not in the table, 10043 when unavailable.
int BaudIndexFromRate(std::int32_t rate, std::int32_t* index);
// index -> rate (9600 until found): 0, 10002 or 10043 likewise.
int BaudRateFromIndex(std::int32_t index, std::int32_t* rate);
// The index when its rate can be looked up, else 5.
std::int32_t ValidBaudIndex(std::int32_t index);

}  // namespace ztk
