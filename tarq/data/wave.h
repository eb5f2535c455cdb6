// One of tarq's waves: a host memory handle whose block starts with the wave header, followed
// by the numeric data. Layout version 1 keeps the header fields the library may read; layout 2
// fills them with junk and moves the data, so the library must ask through host calls.
// Text waves keep their points beside the block.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ztk2_abi.h"

namespace tarq {

constexpr int kWaveDimensions = 4;
constexpr int kWaveIndexCount = 10;  // entries of a dimension index array

class Wave {
public:
    // A wave of `type` (a numeric code, 0 for text, or 256 or 16384) with dimension sizes
    // `sizes` (a 0 ends the list), zeroed or with empty texts.
    static int Create(std::string name, int type, const std::int64_t sizes[kWaveDimensions], int layout,
                      std::unique_ptr<Wave>* wave);
    ~Wave();
    // The number of points of the sizes, or -1 when they make no wave tarq will hold: a negative
    // size, a size after a 0, or too many points.
    static std::int64_t PointCount(const std::int64_t sizes[kWaveDimensions]);
    Wave(const Wave&) = delete;
    Wave& operator=(const Wave&) = delete;

    // New type and sizes, zeroed, keeping the handle (the block may move).
    int Remake(int type, const std::int64_t sizes[kWaveDimensions]);

    const std::string& Name() const { return name_; }
    Handle GetHandle() const { return handle_; }
    int Type() const { return type_; }
    bool IsText() const { return type_ == 0; }
    int Layout() const { return layout_; }
    std::int64_t Points() const { return points_; }
    std::int64_t Size(int dimension) const { return sizes_[dimension]; }
    // Dimensions in use: those before the first size of 0 (at least 1).
    int Dimensions() const;
    char* Data() const;

    // The linear point index of a dimension index array; 414 outside the wave.
    int PointIndex(const std::int64_t indices[kWaveIndexCount], std::int64_t* point) const;

    // 412 for a text wave, 1252 for types that hold no numbers, 414 for a point outside.
    int ReadNumber(std::int64_t point, double pair[2]) const;
    int WriteNumber(std::int64_t point, const double pair[2]);
    // 413 for a numeric wave, 414 for a point outside.
    int ReadText(std::int64_t point, std::string* text) const;
    int WriteText(std::int64_t point, std::string text);

private:
    Wave(std::string name, int layout) : name_(std::move(name)), layout_(layout) {}
    int Build(int type, const std::int64_t sizes[kWaveDimensions]);

    std::string name_;
    int layout_;
    Handle handle_ = nullptr;
    int type_ = 0;
    std::int64_t sizes_[kWaveDimensions] = {};
    std::int64_t points_ = 0;
    std::vector<std::string> texts_;
};

}  // namespace tarq
