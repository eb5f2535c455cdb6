// ZTK2: the command-line settings of one port, the operations port by channel number, taking the
// terminal off line, clearing a port's I/O, stopping a transfer, resetting the ports, and test
// mode; and, after them, the port's modem lines and break. Keywords are handled in one fixed
// order whatever their order on the command line.
#include <cstdint>

#include "data/store_rules.h"
#include "host/host_calls.h"
#include "operations/framework.h"
#include "operations/operations.h"
#include "operations/parameter_blocks.h"
#include "ports/baud_table.h"
#include "ports/port_io.h"
#include "ports/port_lines.h"
#include "ports/port_list.h"
#include "ports/port_settings.h"
#include "ports/test_mode.h"
#include "terminal/transfers.h"

namespace ztk {

namespace {

constexpr int kBadDataBits = 10003;
constexpr int kBadStopBits = 10004;
constexpr int kBadParity = 10005;
constexpr int kBadHandshake = 10006;
constexpr int kBadEcho = 10007;
constexpr int kBufferTooSmall = 10009;
constexpr int kBufferTooLarge = 10049;
constexpr int kTransferRunning = 10014;
constexpr int kBadTerminalEOL = 10040;

// A value tested on the double, 0 to `highest` (NaN fails), stored truncated toward zero.
int StoreInRange(const NumberKeyword& keyword, double highest, int error, std::int16_t* field) {
    const double value = keyword.value;
    if (!(value >= 0.0 && value <= highest)) return error;
    *field = static_cast<std::int16_t>(value);
    return 0;
}

// One of two values after truncation: `field` becomes 1 for `second`, 0 for `first`.
int StoreEitherOf(const NumberKeyword& keyword, int first, int second, int error, std::int16_t* field) {
    const std::int32_t value = StoreRuleToInt32Pattern(keyword.value);
    if (value != first && value != second) return error;
    *field = value == second ? 1 : 0;
    return 0;
}

// The port the settings go to: the /P port, else the operations port when no transfer runs on it.
int ChooseTarget(PortRecord* named, PortRecord** target) {
    *target = named;
    if (named) return 0;
    PortRecord* operations = GetOperationsPort();
    if (!operations) return kNoOperationsPort;
    if (operations->transfer != kNoTransfer) return kTransferRunning;
    *target = operations;
    return 0;
}

// Sizes are truncated toward zero; one that truncates past the largest is refused as one below
// the smallest is, rather than quietly made a size the user did not ask for.
int SetBuffer(PortRecord* target, double value) {
    if (!(value >= static_cast<double>(kSmallestBufferSize))) return kBufferTooSmall;
    if (!(value < static_cast<double>(kLargestBufferSize) + 1.0)) return kBufferTooLarge;
    return SetBufferSize(target, static_cast<std::int64_t>(value));
}

int SetBaud(PortRecord* target, double value) {
    std::int32_t index = 0;
    if (const int error = BaudIndexFromRate(StoreRuleToInt32Pattern(value), &index)) return error;
    target->baudIndex = static_cast<std::int16_t>(index);
    return 0;
}

// The keywords that store a setting (steps after the target is known). `lineChanged` tells
// whether one of the six that make up the line's configuration was given.
int StoreSettings(const SettingsBlock& block, PortRecord* target, bool* lineChanged) {
    *lineChanged = false;
    if (block.killioPresent) CancelPortIOAndClearFlags(target);
    if (block.buffer.present)
        if (const int error = SetBuffer(target, block.buffer.value)) return error;
    if (block.baud.present) {
        if (const int error = SetBaud(target, block.baud.value)) return error;
        *lineChanged = true;
    }
    if (block.databits.present) {
        if (const int error = StoreEitherOf(block.databits, 7, 8, kBadDataBits, &target->eightDataBits)) return error;
        *lineChanged = true;
    }
    if (block.echo.present)
        if (const int error = StoreInRange(block.echo, 1.0, kBadEcho, &target->echo)) return error;
    if (block.in.present) {
        if (const int error = StoreInRange(block.in, 2.0, kBadHandshake, &target->inputHandshake)) return error;
        *lineChanged = true;
    }
    if (block.line.present && block.line.value == 0.0) SetTerminalPort(nullptr);
    if (block.out.present) {
        if (const int error = StoreInRange(block.out, 2.0, kBadHandshake, &target->outputHandshake)) return error;
        *lineChanged = true;
    }
    if (block.parity.present) {
        if (const int error = StoreInRange(block.parity, 2.0, kBadParity, &target->parity)) return error;
        *lineChanged = true;
    }
    if (block.stopbits.present) {
        if (const int error = StoreEitherOf(block.stopbits, 1, 2, kBadStopBits, &target->twoStopBits)) return error;
        *lineChanged = true;
    }
    if (block.terminalEOL.present)
        if (const int error = StoreInRange(block.terminalEOL, 2.0, kBadTerminalEOL, &target->terminalEOL))
            return error;
    // RTS reaches the line with the next application, like any stored setting, and it is the
    // user's last word on RTS: a line set with setRTS before gives way to it.
    if (block.rts.present) {
        target->rtsOff = block.rts.value == 0.0 ? 1 : 0;
        target->rtsSet = kLineAsSettings;
    }
    return 0;
}

// 0 or 1 after truncation, into `on`.
int LineState(const NumberKeyword& keyword, bool* on) {
    const std::int32_t value = StoreRuleToInt32Pattern(keyword.value);
    if (value != 0 && value != 1) return kBadLineState;
    *on = value == 1;
    return 0;
}

int SetLine(const NumberKeyword& keyword, PortRecord* target, ModemLine line) {
    bool on = false;
    if (const int error = LineState(keyword, &on)) return error;
    return SetPortLine(target, line, on);
}

// The line keywords, after the settings: hupcl, setDTR, setRTS, pulseDTR, pulseRTS, sendBreak.
int ControlLines(const SettingsBlock& block, PortRecord* target) {
    if (block.hupcl.present) {
        bool drop = false;
        if (const int error = LineState(block.hupcl, &drop)) return error;
        if (const int error = SetPortHangUp(target, drop)) return error;
    }
    if (block.setDTR.present)
        if (const int error = SetLine(block.setDTR, target, ModemLine::kDtr)) return error;
    if (block.setRTS.present)
        if (const int error = SetLine(block.setRTS, target, ModemLine::kRts)) return error;
    if (block.pulseDTR.present)
        if (const int error = PulsePortLine(target, ModemLine::kDtr, StoreRuleToInt32Pattern(block.pulseDTR.value)))
            return error;
    if (block.pulseRTS.present)
        if (const int error = PulsePortLine(target, ModemLine::kRts, StoreRuleToInt32Pattern(block.pulseRTS.value)))
            return error;
    if (block.sendBreak.present)
        if (const int error = SendPortBreak(target, StoreRuleToInt32Pattern(block.sendBreak.value))) return error;
    return 0;
}

// The code's own text cannot name the port: the history does.
int TellLineRefusal(const PortRecord* port, int error) {
    const std::string text = LineRefusalText(port, error);
    if (!text.empty()) PrintNotice((text + "\r").c_str());
    return error;
}

}  // namespace

int ExecuteZTK2(void* parameters) {
    const auto& block = *static_cast<const SettingsBlock*>(parameters);

    PortRecord* named = nullptr;
    if (block.portFlagPresent) {
        char name[kPortNameSize];
        if (const int error = CheckPortName(block.portName, name, false)) return error;
        named = GetPortByName(name);
    }
    if (block.resetPortsPresent) return ResetSerialPorts();
    if (block.abortPresent) StopTransfer();
    if (block.testMode.present) SetTestMode(StoreRuleToInt32Pattern(block.testMode.value));
    if (block.dumpTestBufferPresent) DumpTestBuffer();
    if (block.port.present) {
        PortRecord* chosen = nullptr;
        if (const int error = GetPortByChannel(StoreRuleToInt32Pattern(block.port.value), &chosen)) return error;
        SetOperationsPort(chosen);
    }

    PortRecord* target = nullptr;
    if (const int error = ChooseTarget(named, &target)) return error;
    bool lineChanged = false;
    if (const int error = StoreSettings(block, target, &lineChanged)) return error;
    if (lineChanged) {
        // Bytes framed under the old settings mean nothing under the new ones. What was written
        // goes out first, at the rate it was meant for (an instrument told to change its rate).
        DrainAndCancelPortIOAndClearFlags(target);
        if (const int error = ApplyPortSettings(target)) return error;
    }
    return TellLineRefusal(target, ControlLines(block, target));
}

}  // namespace ztk
