// The host's data: numeric variables, string variables and waves, by name. Names are compared
// without regard to the case of ASCII letters, and one name belongs to one object.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/wave.h"

namespace tarq {

struct NumericVariable {
    bool isComplex = false;
    double real = 0;
    double imaginary = 0;
};

enum class ObjectKind { kNone, kVariable, kString, kWave };

class DataStore {
public:
    // `waveLayout` is the header layout version of the waves made from now on (1 or 2).
    explicit DataStore(int waveLayout = 1) : waveLayout_(waveLayout) {}

    int WaveLayout() const { return waveLayout_; }

    // A letter, then letters, digits and underscores, at most 255 bytes; not cmplx, NaN or Inf.
    static bool IsValidName(std::string_view name);

    ObjectKind KindOf(std::string_view name) const;
    NumericVariable* FindVariable(std::string_view name);
    std::string* FindString(std::string_view name);
    Wave* FindWave(std::string_view name);
    // The wave whose handle the library holds, or null.
    Wave* WaveByHandle(const void* handle);

    // Creates the variable or replaces its value; 2106 for a bad name, 2105 when the name
    // belongs to a wave or to a variable of the other kind.
    int SetVariable(std::string_view name, const NumericVariable& value);
    int SetString(std::string_view name, std::string text);
    // A new wave, or with `overwrite` an existing one remade in place (2112 without it).
    int MakeWave(std::string_view name, int type, const std::int64_t sizes[kWaveDimensions], bool overwrite,
                 Wave** wave);

    // 2104 when nothing has the name, 2105 when something of another kind has.
    int CheckKind(std::string_view name, ObjectKind kind) const;
    // Whether an object of the kind may have the name: 2106 for a bad name, 2105 when something
    // of another kind has it.
    int CheckNewName(std::string_view name, ObjectKind kind) const;
    int KillVariable(std::string_view name);
    int KillString(std::string_view name);
    int KillWave(std::string_view name);

    // Every variable, string and wave, spelled as it was first made.
    std::vector<std::string> Names() const;

private:
    static std::string Key(std::string_view name);

    int waveLayout_;
    std::map<std::string, NumericVariable> variables_;
    std::map<std::string, std::string> strings_;
    std::map<std::string, std::unique_ptr<Wave>> waves_;
    std::map<std::string, std::string> spellings_;  // key -> the name as first written
};

}  // namespace tarq
