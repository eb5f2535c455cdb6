// The command-line parser of the operations: reads what follows an operation's name against the
// operation's compiled template and fills a runtime parameter block of exactly that layout.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "language/template_compiler.h"
#include "language/values.h"
#include "ztk2_abi.h"

namespace tarq {

class DataStore;

// The bytes of one runtime parameter block and the string handles made for it; the handles are
// disposed with the block, after the operation has returned.
class ParameterBlock {
public:
    ParameterBlock() = default;
    ~ParameterBlock();
    ParameterBlock(const ParameterBlock&) = delete;
    ParameterBlock& operator=(const ParameterBlock&) = delete;

    void* Data() { return bytes_.data(); }
    const std::vector<unsigned char>& Bytes() const { return bytes_; }

    // A zeroed block of `size` bytes; handles made before are disposed.
    void Reset(int size);
    void PutWord(int offset, std::int32_t word);
    void PutDouble(int offset, double value);
    void PutHandle(int offset, Handle handle);
    // A zero-terminated name in a name field; the caller has checked that it fits.
    void PutName(int offset, std::string_view name);
    // A host memory handle holding the bytes without a terminator, owned by the block: 0, or 1
    // when there is no memory.
    int PutString(int offset, std::string_view text);

private:
    void DisposeStrings();

    std::vector<unsigned char> bytes_;
    std::vector<Handle> strings_;
};

// Parses `arguments`, the text after the operation's name, into `block`. Numbers, strings and the
// names of variables and wave points read as everywhere in the command language (`values`); a
// wave parameter takes the handle of the wave of that name in `data`, or null. Returns 0, or a
// command-language code with `problem` saying what is wrong; the block is then unspecified.
int ParseCommandLine(std::string_view arguments, const TemplateLayout& layout, ValueSource* values, DataStore& data,
                     ParameterBlock* block, std::string* problem);

// The names in an output-variable list as registered: each followed by ";", the last ";" optional.
std::vector<std::string> OutputVariableNames(std::string_view list);

}  // namespace tarq
