// The runtime parameter blocks the host fills for each operation: its wire format, packed with
// no padding, so doubles and handles may sit at any address (read them by value, never by
// reference).
#pragma once

#include <cstddef>
#include <cstdint>

#include "ztk2_abi.h"

namespace ztk {

using WaveHandle = Handle;
// Matches the [100] in the operation templates and sizes the arrays of all three list structs, so
// a new value shifts the fields behind them and the offset checks below stop the build.
constexpr int kMaxRepeats = 100;
constexpr int kNameSize = 256;

#pragma pack(push, 1)

// Packing puts value at offset 4 and makes the struct 16 bytes; natural alignment would pad it to
// 24. The settings code tests present before it uses value.
struct NumberFlag {  // a flag or keyword with one number: /O=number:timeOutSeconds
    std::int32_t present;
    double value;
    std::int32_t set;
};
using NumberKeyword = NumberFlag;
using NumberParameter = NumberFlag;

// The 8-byte handle gives this the same 16 bytes as NumberFlag, so a build with 4-byte handles
// fails the size check below.
struct StringFlag {  // /T=string:terminator
    std::int32_t present;
    Handle text;
    std::int32_t set;
};

// One present word covers the pair. Both values come first and both set words after them: 4 + 8 +
// 8 + 4 + 4 = 28 bytes.
struct RangeFlag {  // /R=[number:start,number:end]
    std::int32_t present;
    double start;
    double end;
    std::int32_t startSet;
    std::int32_t endSet;
};

struct OffsetMultiplierFlag {  // /Y={number:offset, number:multiplier}
    std::int32_t present;
    double offset;
    double multiplier;
    std::int32_t offsetSet;
    std::int32_t multiplierSet;
};

// Closes each operation's block and counts toward the size given to the host, so it has to stay
// although nothing reads it: GetPortListBlock is 4 + 8 = 12 bytes.
struct Trailer {
    std::int32_t words[2];  // the host's; never read
};

// The names lie inside the block, 256 bytes each, so set starts 4 + 100 * 256 = 25604 bytes in. In
// ReadBlock, where the list sits at 52, that gives the checked offset 25656.
struct VarNameList {
    std::int32_t present;
    char names[kMaxRepeats][kNameSize];
    std::int32_t set[kMaxRepeats];
};

// Takes 4 + 800 + 400 = 1204 bytes however many waves are given. Entry i of set belongs to entry i
// of waves.
struct WaveList {
    std::int32_t present;
    WaveHandle waves[kMaxRepeats];
    std::int32_t set[kMaxRepeats];
};

struct NumberList {
    std::int32_t present;
    double numbers[kMaxRepeats];
    std::int32_t set[kMaxRepeats];
};

struct GetPortListBlock {
    std::int32_t scanPresent;
    Trailer trailer;
};

// Four operations share this layout because each template has just one name. Where the name is
// optional, portNamePresent must be tested before portName is read; opening and closing require it
// and read it directly.
struct PortNameBlock {  // ZTKOpenPort2, ZTKClosePort2, ZTKTerminalPort2, ZTKOperationsPort2
    std::int32_t portNamePresent;
    char portName[kNameSize];
    std::int32_t portNameSet;
    Trailer trailer;
};

// Fields follow the order of the ZTK2 template, not the order in which ExecuteZTK2 acts on them. A
// keyword without a number (abort, killio, resetPorts, DumpTestBuffer) takes one 4-byte word, one
// with a number takes 16 bytes.
struct SettingsBlock {  // ZTK2
    std::int32_t portFlagPresent;
    char portName[kNameSize];
    std::int32_t portNameSet;
    std::int32_t abortPresent;
    NumberKeyword baud;
    NumberKeyword buffer;
    // Compared after truncation, so 7.9 counts as 7.
    NumberKeyword databits;
    NumberKeyword echo;
    // Tested before truncation: 2.0 is accepted and 2.5 refused, while 1.5 is stored as 1.
    NumberKeyword in;
    std::int32_t killioPresent;
    // Acts only when the number is 0, which leaves no terminal port; other values change nothing.
    NumberKeyword line;
    NumberKeyword out;
    NumberKeyword parity;
    // A channel number. It changes the operations port before the target is chosen, yet a port
    // named with /P still receives the settings.
    NumberKeyword port;
    NumberKeyword stopbits;
    NumberKeyword terminalEOL;
    // Ends the command: apart from the check and lookup of the /P name, no other keyword given
    // with it takes effect.
    std::int32_t resetPortsPresent;
    NumberKeyword rts;
    NumberKeyword testMode;
    std::int32_t dumpTestBufferPresent;
    // Line control, beside the settings above (each of which keeps its offset).
    NumberKeyword setDTR;
    // Handled after rts, so when both are given this one acts on the line last.
    NumberKeyword setRTS;
    NumberKeyword pulseDTR;
    NumberKeyword pulseRTS;
    NumberKeyword sendBreak;
    NumberKeyword hupcl;
    Trailer trailer;
};

// Same bytes as PortNameBlock, but the name comes from the /P flag instead of a plain parameter.
struct ModemLinesBlock {  // ZTKGetModemLines2
    std::int32_t portFlagPresent;
    char portName[kNameSize];
    std::int32_t portNameSet;
    Trailer trailer;
};

struct GetStatusBlock {
    NumberParameter channelNumber;
    NumberParameter whichStatus;
    NumberParameter options;
    Trailer trailer;
};

// Starts with 16 + 16 + 4 = 36 bytes of flags, then the terminator at 36 and the names at 52. With
// 26004 bytes of names and the trailer that makes 26064.
struct ReadBlock {  // ZTKRead2
    NumberFlag maxChars;
    NumberFlag timeOut;
    std::int32_t quietPresent;
    StringFlag terminator;
    VarNameList varNames;
    Trailer trailer;
};

struct ReadWaveBlock {  // ZTKReadWave2
    NumberFlag maxChars;
    NumberFlag timeOut;
    std::int32_t quietPresent;
    RangeFlag range;
    StringFlag terminator;
    WaveList waves;
    Trailer trailer;
};

// Fields follow the flags in the template: /B, /O, /Q, /S, /T, /TYPE, /Y, then the names. A new
// flag has to go in at the same place in both.
struct ReadBinaryBlock {  // ZTKReadBinary2
    std::int32_t byteSwapPresent;
    NumberFlag timeOut;
    std::int32_t quietPresent;
    NumberFlag strLen;
    StringFlag terminators;
    NumberFlag dataType;
    OffsetMultiplierFlag scaling;
    VarNameList varNames;
    Trailer trailer;
};

struct ReadBinaryWaveBlock {  // ZTKReadBinaryWave2
    std::int32_t byteSwapPresent;
    NumberFlag timeOut;
    std::int32_t quietPresent;
    NumberFlag dataType;
    OffsetMultiplierFlag scaling;
    WaveList waves;
    Trailer trailer;
};

// The /L and /W words are not neighbours, since /O and /Q stand between them in the template.
struct ReadHexBlock {  // ZTKReadHex2
    std::int32_t longPresent;
    NumberFlag timeOut;
    std::int32_t quietPresent;
    std::int32_t wordPresent;
    VarNameList varNames;
    Trailer trailer;
};

struct ReadHexWaveBlock {  // ZTKReadHexWave2
    std::int32_t longPresent;
    NumberFlag timeOut;
    std::int32_t quietPresent;
    RangeFlag range;
    std::int32_t wordPresent;
    WaveList waves;
    Trailer trailer;
};

struct WriteBlock {  // ZTKWrite2
    NumberFlag timeOut;
    std::int32_t quietPresent;
    std::int32_t strPresent;
    Handle str;
    std::int32_t strSet;
    Trailer trailer;
};

// The /F group has one present word, then its four handles, then their four set words: 4 + 32 + 16
// = 52, where timeOut starts. The template lets all but the numeric format be left out, so each
// string has its own set word.
struct WriteWaveBlock {  // ZTKWriteWave2
    std::int32_t formatPresent;
    Handle numericFormat;
    Handle leader;
    Handle separator;
    Handle terminator;
    std::int32_t numericFormatSet;
    std::int32_t leaderSet;
    std::int32_t separatorSet;
    std::int32_t terminatorSet;
    NumberFlag timeOut;
    std::int32_t quietPresent;
    RangeFlag range;
    WaveList waves;
    Trailer trailer;
};

// Numbers are stored as doubles whatever /TYPE says, 100 of them from offset 44, so set begins at
// 844.
struct WriteBinaryBlock {  // ZTKWriteBinary2
    std::int32_t byteSwapPresent;
    NumberFlag timeOut;
    std::int32_t quietPresent;
    NumberFlag dataType;
    NumberList numbers;
    Trailer trailer;
};

struct WriteBinaryWaveBlock {  // ZTKWriteBinaryWave2
    std::int32_t byteSwapPresent;
    NumberFlag timeOut;
    std::int32_t quietPresent;
    NumberFlag dataType;
    WaveList waves;
    Trailer trailer;
};

struct WriteHexBlock {  // ZTKWriteHex2
    std::int32_t longPresent;
    NumberFlag timeOut;
    std::int32_t quietPresent;
    std::int32_t wordPresent;
    NumberList numbers;
    Trailer trailer;
};

// Unlike the /F of WriteWaveBlock, this group has no numeric format and no optional part: three
// handles from offset 4, then three set words from 28.
struct WriteHexWaveBlock {  // ZTKWriteHexWave2
    std::int32_t formatPresent;
    Handle leader;
    Handle separator;
    Handle terminator;
    std::int32_t leaderSet;
    std::int32_t separatorSet;
    std::int32_t terminatorSet;
    std::int32_t longPresent;
    NumberFlag timeOut;
    std::int32_t quietPresent;
    RangeFlag range;
    std::int32_t wordPresent;
    WaveList waves;
    Trailer trailer;
};

#pragma pack(pop)

// These checks turn a moved or resized field into a build error; without them the operations would
// read the wrong bytes of what the host filled in.
static_assert(sizeof(NumberFlag) == 16 && sizeof(StringFlag) == 16);
static_assert(sizeof(RangeFlag) == 28 && sizeof(OffsetMultiplierFlag) == 28);

static_assert(sizeof(GetPortListBlock) == 12);
static_assert(sizeof(PortNameBlock) == 272 && offsetof(PortNameBlock, portNameSet) == 260);

static_assert(sizeof(SettingsBlock) == 592);
static_assert(offsetof(SettingsBlock, portNameSet) == 260);
static_assert(offsetof(SettingsBlock, baud) == 268);
static_assert(offsetof(SettingsBlock, in) == 332);
static_assert(offsetof(SettingsBlock, killioPresent) == 348);
static_assert(offsetof(SettingsBlock, line) == 352);
static_assert(offsetof(SettingsBlock, port) == 400);
static_assert(offsetof(SettingsBlock, terminalEOL) == 432);
static_assert(offsetof(SettingsBlock, resetPortsPresent) == 448);
static_assert(offsetof(SettingsBlock, rts) == 452);
static_assert(offsetof(SettingsBlock, testMode) == 468);
static_assert(offsetof(SettingsBlock, dumpTestBufferPresent) == 484);
// The line keywords start at 488, straight after dumpTestBufferPresent at 484. Six of 16 bytes end
// at 584, and the trailer brings the block to 592.
static_assert(offsetof(SettingsBlock, setDTR) == 488 && offsetof(SettingsBlock, hupcl) == 568);
static_assert(sizeof(ModemLinesBlock) == 272);

static_assert(sizeof(GetStatusBlock) == 56 && offsetof(GetStatusBlock, options) == 32);

static_assert(sizeof(ReadBlock) == 26064);
static_assert(offsetof(ReadBlock, terminator) == 36 && offsetof(ReadBlock, varNames) == 52);
// The offset reaches into the nested list, which also catches a change of kMaxRepeats or
// kNameSize.
static_assert(offsetof(ReadBlock, varNames.set) == 25656);

static_assert(sizeof(ReadWaveBlock) == 1292);
static_assert(offsetof(ReadWaveBlock, range) == 36 && offsetof(ReadWaveBlock, terminator) == 64);
static_assert(offsetof(ReadWaveBlock, waves.waves) == 84 && offsetof(ReadWaveBlock, waves.set) == 884);

static_assert(sizeof(ReadBinaryBlock) == 26112);
static_assert(offsetof(ReadBinaryBlock, strLen) == 24 && offsetof(ReadBinaryBlock, terminators) == 40);
static_assert(offsetof(ReadBinaryBlock, dataType) == 56 && offsetof(ReadBinaryBlock, scaling) == 72);
static_assert(offsetof(ReadBinaryBlock, varNames.names) == 104 && offsetof(ReadBinaryBlock, varNames.set) == 25704);

static_assert(sizeof(ReadBinaryWaveBlock) == 1280);
static_assert(offsetof(ReadBinaryWaveBlock, scaling) == 40 && offsetof(ReadBinaryWaveBlock, waves.waves) == 72);
static_assert(offsetof(ReadBinaryWaveBlock, waves.set) == 872);

static_assert(sizeof(ReadHexBlock) == 26040 && offsetof(ReadHexBlock, varNames.set) == 25632);
static_assert(sizeof(ReadHexWaveBlock) == 1268);
static_assert(offsetof(ReadHexWaveBlock, range) == 24 && offsetof(ReadHexWaveBlock, wordPresent) == 52);
static_assert(offsetof(ReadHexWaveBlock, waves.waves) == 60 && offsetof(ReadHexWaveBlock, waves.set) == 860);

static_assert(sizeof(WriteBlock) == 44 && offsetof(WriteBlock, str) == 24 && offsetof(WriteBlock, strSet) == 32);

static_assert(sizeof(WriteWaveBlock) == 1312);
static_assert(offsetof(WriteWaveBlock, numericFormatSet) == 36 && offsetof(WriteWaveBlock, timeOut) == 52);
static_assert(offsetof(WriteWaveBlock, range) == 72 && offsetof(WriteWaveBlock, waves.waves) == 104);
static_assert(offsetof(WriteWaveBlock, waves.set) == 904);

static_assert(sizeof(WriteBinaryBlock) == 1252 && offsetof(WriteBinaryBlock, numbers.numbers) == 44);
static_assert(offsetof(WriteBinaryBlock, numbers.set) == 844);
static_assert(sizeof(WriteBinaryWaveBlock) == 1252 && offsetof(WriteBinaryWaveBlock, waves.set) == 844);

static_assert(sizeof(WriteHexBlock) == 1240 && offsetof(WriteHexBlock, numbers.set) == 832);

static_assert(sizeof(WriteHexWaveBlock) == 1308);
static_assert(offsetof(WriteHexWaveBlock, leaderSet) == 28 && offsetof(WriteHexWaveBlock, longPresent) == 40);
static_assert(offsetof(WriteHexWaveBlock, timeOut) == 44 && offsetof(WriteHexWaveBlock, range) == 64);
static_assert(offsetof(WriteHexWaveBlock, wordPresent) == 92 && offsetof(WriteHexWaveBlock, waves.set) == 900);

}  // namespace ztk
