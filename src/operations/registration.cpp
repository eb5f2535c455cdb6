// The operation table: templates, output lists and parameter-block sizes, in the order the host
// registers them.
#include "operations/registration.h"

#include "host/host_calls.h"
#include "operations/operations.h"
#include "operations/parameter_blocks.h"

namespace ztk {

// Each template must list its flags and parameters in the field order of the block named in the
// same row, because the host fills the block from the template and the execute function casts the
// address to that struct. Nothing compares the two texts: sizeof follows the struct by itself, but
// a flag added only to the template would shift what the host writes. For example, "/SCAN" in the
// first row is the single word scanPresent. The output lists name the variables an operation sets,
// such as S_ZTK for the port list.
const OperationSpec kOperations[19] = {
    {"ZTKGetPortList2 /SCAN", "", "S_ZTK;", sizeof(GetPortListBlock), &ExecuteZTKGetPortList2},
    {"ZTKOpenPort2 name:portName", "", "", sizeof(PortNameBlock), &ExecuteZTKOpenPort2},
    {"ZTKClosePort2 name:portName", "", "", sizeof(PortNameBlock), &ExecuteZTKClosePort2},
    {"ZTKTerminalPort2 [name:portName]", "", "S_ZTK;", sizeof(PortNameBlock), &ExecuteZTKTerminalPort2},
    {"ZTKOperationsPort2 [name:portName]", "", "S_ZTK;", sizeof(PortNameBlock), &ExecuteZTKOperationsPort2},
    {"ZTK2 /P=name:portName abort, baud=number:baudRate, buffer=number:buffer, databits=number:databits, "
     "echo=number:echo, in=number:inputHandshake, killio, line=number:online, out=number:outputHandshake, "
     "parity=number:parity, port=number:port, stopbits=number:stopbits, terminalEOL=number:terminalEOL, "
     "resetPorts, rts=number:rts, testMode=number:testMode, DumpTestBuffer, setDTR=number:setDTR, "
     "setRTS=number:setRTS, pulseDTR=number:pulseDTR, pulseRTS=number:pulseRTS, sendBreak=number:sendBreak, "
     "hupcl=number:hupcl",
     "", "", sizeof(SettingsBlock), &ExecuteZTK2},
    {"ZTKGetStatus2 number:channelNumber, number:whichStatus, number:options", "V_ZTK;", "", sizeof(GetStatusBlock), &ExecuteZTKGetStatus2},
    {"ZTKRead2 /N=number:maxChars /O=number:timeOutSeconds /Q /T=string:terminator varName[100]:varNames",
     "V_ZTK;", "", sizeof(ReadBlock), &ExecuteZTKRead2},
    {"ZTKReadWave2 /N=number:maxChars /O=number:timeOutSeconds /Q /R=[number:start,number:end] "
     "/T=string:terminator wave[100]:waves",
     "V_ZTK;", "", sizeof(ReadWaveBlock), &ExecuteZTKReadWave2},
    {"ZTKReadBinary2 /B /O=number:timeOutSeconds /Q /S=number:strLen /T=string:terminators "
     "/TYPE=number:dataType /Y={number:offset, number:multiplier} varName[100]:varNames",
     "V_ZTK;", "", sizeof(ReadBinaryBlock), &ExecuteZTKReadBinary2},
    {"ZTKReadBinaryWave2 /B /O=number:timeOutSeconds /Q /TYPE=number:dataType "
     "/Y={number:offset, number:multiplier} wave[100]:waves",
     "V_ZTK;", "", sizeof(ReadBinaryWaveBlock), &ExecuteZTKReadBinaryWave2},
    {"ZTKReadHex2 /L /O=number:timeOutSeconds /Q /W varName[100]:varNames", "V_ZTK;", "", sizeof(ReadHexBlock), &ExecuteZTKReadHex2},
    {"ZTKReadHexWave2 /L /O=number:timeOutSeconds /Q /R=[number:start,number:end] /W wave[100]:waves", "V_ZTK;",
     "", sizeof(ReadHexWaveBlock), &ExecuteZTKReadHexWave2},
    {"ZTKWrite2 /O=number:timeOutSeconds /Q string:str", "V_ZTK;", "", sizeof(WriteBlock), &ExecuteZTKWrite2},
    {"ZTKWriteWave2 /F={string:numericFormat[, string:leader, string:separator, string:terminator]} "
     "/O=number:timeOutSeconds /Q /R=[number:start,number:end] wave[100]:waves",
     "V_ZTK;", "", sizeof(WriteWaveBlock), &ExecuteZTKWriteWave2},
    // This list has no trailing ";" and declares the same single variable.
    {"ZTKWriteBinary2 /B /O=number:timeOutSeconds /Q /TYPE=number:dataType number[100]:numbers", "V_ZTK", "",
     sizeof(WriteBinaryBlock), &ExecuteZTKWriteBinary2},
    {"ZTKWriteBinaryWave2 /B /O=number:timeOutSeconds /Q /TYPE=number:dataType wave[100]:waves", "V_ZTK;", "",
     sizeof(WriteBinaryWaveBlock), &ExecuteZTKWriteBinaryWave2},
    {"ZTKWriteHex2 /L /O=number:timeOutSeconds /Q /W number[100]:numbers", "V_ZTK;", "", sizeof(WriteHexBlock), &ExecuteZTKWriteHex2},
    {"ZTKWriteHexWave2 /F={string:leader, string:separator, string:terminator} /L /O=number:timeOutSeconds /Q "
     "/R=[number:start,number:end] /W wave[100]:waves",
     "V_ZTK;", "", sizeof(WriteHexWaveBlock), &ExecuteZTKWriteHexWave2},
};

// Kept apart from the nineteen so that their table and its order stay as they are. A new row here
// also needs the array size raised, both here and in the header's declaration.
const OperationSpec kLaterOperations[1] = {
    {"ZTKGetModemLines2 /P=name:portName", "V_ZTK;", "S_ZTK;", sizeof(ModemLinesBlock), &ExecuteZTKGetModemLines2},
};

namespace {

// Taking the array by reference lets N be deduced, so one function serves tables of 19 and 1 rows
// without a separate count that could fall out of step.
template <std::size_t N>
int RegisterEach(const OperationSpec (&operations)[N]) {
    for (const OperationSpec& operation : operations) {
        // A nonzero code leaves the loop at once, and the rows before it have by then been handed
        // to the host. The cast to int loses nothing, as the largest block, ReadBinaryBlock, has
        // 26112 bytes.
        if (int error = RegisterOperation(operation.cmdTemplate, operation.numericOutputs, operation.stringOutputs,
                                          static_cast<int>(operation.blockSize), operation.execute, 0))
            return error;
    }
    return 0;
}

}  // namespace

int RegisterAllOperations() {
    // The later table is reached only when all nineteen were accepted, so a failure here means
    // ZTKGetModemLines2 is not registered either.
    if (const int error = RegisterEach(kOperations)) return error;
    return RegisterEach(kLaterOperations);
}

}  // namespace ztk
