// The baud-rate table and the lookups between rates and row indices.
#include "ports/baud_table.h"

namespace ztk {

// Both lookups scan these rows in order and stop at index -1, so that row must stay last; they
// match the index field, not the array position.
const BaudRow kBaudTable[] = {
    {0, 300, 1, 1},       {1, 600, 1, 1},       {2, 1200, 1, 1},      {3, 2400, 1, 1},
    {4, 4800, 1, 1},      {5, 9600, 1, 1},      {6, 19200, 1, 1},     {7, 38400, 1, 1},
    {8, 57600, 1, 1},     {9, 115200, 1, 1},    {10, 128000, 1, 1},   {11, 230400, 1, 1},
    {12, 256000, 1, 1},   {13, 460800, 1, 1},   {14, 921600, 1, 1},   {-1, -1, 0, 0},
};

int BaudIndexFromRate(std::int32_t rate, std::int32_t* index) {
    *index = 0;
    for (const BaudRow* row = kBaudTable; row->index != -1; ++row) {
        if (row->rate == rate) {
            *index = row->index;
            // The index is already stored when 10043 is returned, so only the result tells
            // success.
            return row->available ? 0 : kBaudRateUnavailable;
        }
    }
    return kInvalidBaudRate;
}

int BaudRateFromIndex(std::int32_t index, std::int32_t* rate) {
    *rate = 9600;
    // The end row is never compared: index -1 gives 10002 and leaves 9600.
    for (const BaudRow* row = kBaudTable; row->index != -1; ++row) {
        if (row->index == index) {
            *rate = row->rate;
            return row->available ? 0 : kBaudRateUnavailable;
        }
    }
    return kInvalidBaudRate;
}

std::int32_t ValidBaudIndex(std::int32_t index) {
    std::int32_t rate;
    // 14 stays 14, 15 becomes 5. DrainTicks divides by the resulting rate, so the default row
    // needs a nonzero one.
    return BaudRateFromIndex(index, &rate) == 0 ? index : kDefaultBaudIndex;
}

}  // namespace ztk
