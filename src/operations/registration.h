// Registration of the command-line operations with the host: the nineteen, then the later ones.
#pragma once

#include <cstddef>

#include "ztk2_abi.h"

namespace ztk {

struct OperationSpec {
    const char* cmdTemplate;
    const char* numericOutputs;  // names each followed by ";", or empty
    const char* stringOutputs;
    std::size_t blockSize;  // bytes of the runtime parameter block the host fills
    zep::ExecuteFunction execute;
};

// The operations in registration order: the nineteen, then those added beside them.
extern const OperationSpec kOperations[19];
extern const OperationSpec kLaterOperations[1];

// Registers every operation in order, stopping at the first failure: 0 or the host's code.
int RegisterAllOperations();

}  // namespace ztk
