// The execute functions of the nineteen operations and of those added beside them. Each takes the address of its runtime
// parameter block and returns an error code, 0 for success.
#pragma once

namespace ztk {

int ExecuteZTKGetPortList2(void* block);
int ExecuteZTKOpenPort2(void* block);
int ExecuteZTKClosePort2(void* block);
int ExecuteZTKTerminalPort2(void* block);
int ExecuteZTKOperationsPort2(void* block);
int ExecuteZTK2(void* block);
int ExecuteZTKGetStatus2(void* block);
int ExecuteZTKRead2(void* block);
int ExecuteZTKReadWave2(void* block);
int ExecuteZTKReadBinary2(void* block);
int ExecuteZTKReadBinaryWave2(void* block);
int ExecuteZTKReadHex2(void* block);
int ExecuteZTKReadHexWave2(void* block);
int ExecuteZTKWrite2(void* block);
int ExecuteZTKWriteWave2(void* block);
int ExecuteZTKWriteBinary2(void* block);
int ExecuteZTKWriteBinaryWave2(void* block);
int ExecuteZTKWriteHex2(void* block);
int ExecuteZTKWriteHexWave2(void* block);
// Beside the nineteen.
int ExecuteZTKGetModemLines2(void* block);

}  // namespace ztk
