// The help texts of ZTK2's operations. The examples are run as printed by the end-to-end tests,
// so they must stay true to what the library does.
#include "operation_help.h"

#include "language/lexer.h"

namespace tarq {

namespace {

// Holds the help entries as a constant array and answers from it: the whole table as a view, one
// entry by name, or an example's text rewritten for another port. The entries are filled by
// position, so the four strings stand in the order name, summary, description, example. Views and
// pointers handed out refer to this one array, which nothing changes after it is built. Rewriting
// works on a copy of an example and relies on the port being spelled exactly COM1 there; other
// ports in the examples, such as COM9 in the error cases, stay as written.
const OperationHelp kHelp[] = {
    {"ZTKGetPortList2", "list the serial ports in S_ZTK",
     "Stores the names of the serial ports the system has in S_ZTK, each followed by \";\".\n"
     "Without /SCAN the list is the one made when ZTK2 started (or last reset its ports);\n"
     "/SCAN asks the system again.\n",
     "ZTKGetPortList2/SCAN; print S_ZTK   // \"COM1;\"\n"},
    {"ZTKOpenPort2", "open a port by name",
     "Opens the named port with its settings. A port that is open already stays as it is. The\n"
     "data operations open the operations port themselves, so this is only needed to claim a\n"
     "port early or to see an opening error at once.\n",
     "ZTKOpenPort2 COM1\n"
     "ZTKOpenPort2 COM9   // error 10037: Expected the name of an installed port (such as Printer, Modem, COM1, COM2).\n"},
    {"ZTKClosePort2", "close a port by name",
     "Closes the named port; the port selections stay. Closing a port that is not open does\n"
     "nothing.\n",
     "ZTKClosePort2 COM1\n"},
    {"ZTKTerminalPort2", "report or choose the terminal window's port",
     "Stores the name of the terminal port (or \"None\") in S_ZTK, then, when a name is given,\n"
     "makes that port the one the ZTK2 window talks to. None takes the terminal off line.\n",
     "ZTKTerminalPort2 COM1\n"
     "ZTKTerminalPort2; print S_ZTK   // \"COM1\"\n"},
    {"ZTKOperationsPort2", "report or choose the port of the data operations",
     "Stores the name of the operations port (or \"None\") in S_ZTK, then, when a name is given,\n"
     "makes that port the one every reading and writing operation uses. Choosing does not\n"
     "open the port: the next data operation does.\n",
     "ZTKOperationsPort2 COM1\n"
     "ZTKOperationsPort2; print S_ZTK   // \"COM1\"\n"},
    {"ZTK2", "change a port's settings, clear it, test mode",
     "Changes the settings of the operations port (or of the port /P names): baud, databits\n"
     "(7, 8), stopbits (1, 2), parity (0 none, 1 odd, 2 even), in and out handshake (0 none,\n"
     "1 hardware, 2 XON/XOFF), rts, buffer, echo and terminalEOL of the terminal. killio\n"
     "empties the port's buffers, abort stops a terminal transfer, line=0 takes the terminal\n"
     "off line, resetPorts scans the ports again with their default settings, testMode=1\n"
     "sends writes to a test buffer that reads take back from, DumpTestBuffer shows it.\n"
     "Beyond the original design, the modem lines and the break, after the settings:\n"
     "setDTR and setRTS (1 on, 0 off) set a line now and keep it so over new settings and a\n"
     "reopen (rts sets RTS anew); pulseDTR and pulseRTS turn a line the other way for the\n"
     "given milliseconds (a board's reset); sendBreak holds a break for the given\n"
     "milliseconds; hupcl=0 keeps DTR and RTS up when the port closes, hupcl=1 drops them. A\n"
     "hardware handshake runs its own line: setting it is refused.\n",
     "ZTKOperationsPort2 COM1\n"
     "ZTK2 baud=19200, databits=8, parity=0, stopbits=1, killio\n"
     "ZTK2 databits=9   // error 10003: Data bits must be 7 or 8\n"
     "ZTK2 pulseDTR=0   // error 10055: A line pulse or break lasts from 1 to 60000 milliseconds.\n"},
    {"ZTKGetStatus2", "bytes waiting, error flags, write in progress, CTS",
     "Stores a status of the operations port in V_ZTK. Arguments: channel (0 input, 1 output),\n"
     "status and options. Status 0: bytes waiting to be read; 1: the channel's line-error flags\n"
     "(options 1 clears them after reading); 4: 1 while a write is in progress; 5: 1 when CTS\n"
     "is on; 2, 3 and 6: 0.\n",
     "ZTKOperationsPort2 COM1\n"
     "ZTKGetStatus2 0, 1, 0; print V_ZTK   // 0\n"},
    {"ZTKRead2", "read text items into numeric and string variables",
     "Reads one item of text for each variable, up to a terminator (by default comma, tab or\n"
     "CR; /T gives the set, each character one terminator; a NUL byte always ends an item) or\n"
     "/N characters (a whole number; 0 reads empty items). A numeric variable takes the number\n"
     "the item starts with (NaN when it has none); a complex one takes two items. /O gives a\n"
     "time-out in seconds (error 134 when it runs out; /Q makes that no error). V_ZTK counts\n"
     "the items read.\n"
     "Without /O, or with /O=0, it waits until the data comes, or until Ctrl+Break (Ctrl+C in\n"
     "tarq).\n",
     "ZTKOperationsPort2 COM1; Variable v; String s\n"
     "ZTKWrite2 \"1.5,hello\\r\"\n"
     "ZTKRead2 v, s; print v, s, V_ZTK   // 1.5, \"hello\", 2\n"},
    {"ZTKReadWave2", "read text items into the points of waves",
     "Reads items of text as ZTKRead2 does, point by point across the waves: point 0 of each\n"
     "wave, then point 1 of each, and so on; /R=[start,end] limits the points. Text waves take\n"
     "the items as they are.\n"
     "Without /O, or with /O=0, it waits until the data comes, or until Ctrl+Break (Ctrl+C in\n"
     "tarq).\n",
     "ZTKOperationsPort2 COM1; Make/O/N=3 w\n"
     "ZTKWrite2 \"1,2.5,-3\\r\"\n"
     "ZTKReadWave2 w; print w, V_ZTK   // {1, 2.5, -3}, 3\n"},
    {"ZTKReadBinary2", "read binary values into variables",
     "Reads one value of /TYPE (the wave type codes: 2 float, 4 double, 8 int8, 16 int16,\n"
     "32 int32, 128 int64, plus 64 for unsigned) for each variable, high byte first unless /B.\n"
     "/Y={offset, multiplier} scales what is read; /S=n reads n bytes (0 to 2147483647) into\n"
     "each string variable, up to a byte of /T. /O gives a time-out in seconds (error 134 when it runs out).\n"
     "Without /O, or with /O=0, it waits until the data comes, or until Ctrl+Break (Ctrl+C in\n"
     "tarq).\n",
     "ZTKOperationsPort2 COM1; Variable a; Variable b\n"
     "ZTKWriteBinary2/TYPE=16 258, -3\n"
     "ZTKReadBinary2/TYPE=16 a, b; print a, b   // 258, -3\n"},
    {"ZTKReadBinaryWave2", "read binary values into whole waves",
     "Fills each wave with values of /TYPE from the line, high byte first unless /B, scaled by\n"
     "/Y={offset, multiplier}.\n"
     "Without /O, or with /O=0, it waits until the data comes, or until Ctrl+Break (Ctrl+C in\n"
     "tarq).\n",
     "ZTKOperationsPort2 COM1; Make/O/N=2/Y=80 u\n"
     "ZTKWriteBinary2/B/TYPE=80 1, 65535\n"
     "ZTKReadBinaryWave2/B/TYPE=80 u; print u   // {1, 65535}\n"},
    {"ZTKReadHex2", "read hexadecimal numbers into variables",
     "Reads 2 hex digits (4 with /W, 8 with /L) for each variable and stores the number they\n"
     "spell.\n"
     "Without /O, or with /O=0, it waits until the data comes, or until Ctrl+Break (Ctrl+C in\n"
     "tarq).\n",
     "ZTKOperationsPort2 COM1; Variable h\n"
     "ZTKWrite2 \"1A2B\"\n"
     "ZTKReadHex2/W h; print h   // 6699\n"},
    {"ZTKReadHexWave2", "read hexadecimal numbers into waves",
     "Reads hex numbers as ZTKReadHex2 does, point by point across the waves; /R=[start,end]\n"
     "limits the points. Unsigned integer waves take the digits as unsigned, the others as\n"
     "signed (FF is -1 in a double wave, 255 in /Y=72).\n"
     "Without /O, or with /O=0, it waits until the data comes, or until Ctrl+Break (Ctrl+C in\n"
     "tarq).\n",
     "ZTKOperationsPort2 COM1; Make/O/N=3 x; Make/O/N=3/Y=72 y\n"
     "ZTKWrite2 \"0aff10\"; ZTKReadHexWave2 x; print x   // {10, -1, 16}\n"
     "ZTKWrite2 \"0aff10\"; ZTKReadHexWave2 y; print y   // {10, 255, 16}\n"},
    {"ZTKWrite2", "write a string",
     "Writes the string's bytes exactly as they are, NUL bytes included. /O gives a time-out\n"
     "in seconds for a line that holds the bytes up (hardware handshake); without /O, or with\n"
     "/O=0, it waits for ever, or until Ctrl+Break.\n",
     "ZTKOperationsPort2 COM1; String s\n"
     "ZTKWrite2 \"hello\\r\"; ZTKRead2 s; print s   // \"hello\"\n"},
    {"ZTKWriteWave2", "write waves as lines of text",
     "Writes the waves point by point as text: for each point a leader, the value of each wave\n"
     "with a separator between them, and a terminator. /F={format, leader, separator,\n"
     "terminator} (by default \"%g\", \"\", \"\\t\", \"\\r\"); the format is one printf conversion.\n",
     "ZTKOperationsPort2 COM1; Make/O/N=2 p = {1, 2}; Make/O/N=2 q = {0.5, 8}; String s\n"
     "ZTKWriteWave2/F={\"%.2f\", \"\", \";\", \"\\n\"} p, q\n"
     "ZTKRead2/T=\"\\n\" s; print s   // \"1.00;0.50\"\n"},
    {"ZTKWriteBinary2", "write numbers as binary values",
     "Writes each number as a value of /TYPE (see ZTKReadBinary2), high byte first unless /B.\n",
     "ZTKOperationsPort2 COM1; String s\n"
     "ZTKWriteBinary2/TYPE=72 65; ZTKReadBinary2/S=1 s\n"
     "print s   // \"A\"\n"},
    {"ZTKWriteBinaryWave2", "write whole waves as binary values",
     "Writes every point of each wave as a value of /TYPE, high byte first unless /B.\n",
     "ZTKOperationsPort2 COM1; Make/O/N=2 d = {1.5, -2}; Make/O/N=2 e\n"
     "ZTKWriteBinaryWave2/TYPE=4 d; ZTKReadBinaryWave2/TYPE=4 e; print e   // {1.5, -2}\n"},
    {"ZTKWriteHex2", "write numbers as hexadecimal digits",
     "Writes each number as 2 hex digits (4 with /W, 8 with /L).\n",
     "ZTKOperationsPort2 COM1; String s\n"
     "ZTKWriteHex2/W 4660, 255; ZTKRead2/N=8 s; print s   // \"123400FF\"\n"},
    {"ZTKWriteHexWave2", "write waves as lines of hexadecimal digits",
     "Writes the waves point by point as hex digits, each line with /F={leader, separator,\n"
     "terminator}.\n",
     "ZTKOperationsPort2 COM1; Make/O/N=2 k = {1, 171}; String s\n"
     "ZTKWriteHexWave2/F={\"\", \"\", \"\\n\"} k; ZTKRead2/T=\"\\n\" s; print s   // \"01\"\n"},
    {"ZTKGetModemLines2", "every modem line of a port: CTS, DSR, DCD, RI, DTR, RTS",
     "Beyond the original design. Reads the lines of the operations port (or of the port /P\n"
     "names): V_ZTK holds those the device drives, CTS 16, DSR 32, RI 64 and DCD 128 added\n"
     "up; S_ZTK every line by name, DTR and RTS as ZTK2 last set them\n"
     "(\"CTS:1;DSR:1;RI:0;DCD:0;DTR:1;RTS:1;\"). A port without modem lines gives error 10054.\n",
     "ZTKGetModemLines2/P=COM9   // error 10037: Expected the name of an installed port (such as Printer, Modem, COM1, COM2).\n"},
};

}  // namespace

// The span takes its length from the array, so a new entry shows up here without a count to
// update. It owns nothing and stays valid for the whole run because kHelp has static storage.
// Whoever walks it gets the entries in the order they are written above, not sorted by name.
std::span<const OperationHelp> OperationHelpTable() { return kHelp; }

// Walks the table from the top and stops at the first entry whose name SameName accepts, which
// also settles how letter case is treated. The names in the table differ from one another, so at
// most one entry fits; if a second entry of the same name were added, it would never be found
// here. The result points into the table: the caller must not free it and may keep it as long as
// the program runs.
const OperationHelp* FindOperationHelp(const std::string& name) {
    // The loop variable has to be a reference. The address returned below is then that of the
    // array element; with a copy per round it would be the address of a local that is gone once
    // the function returns.
    for (const OperationHelp& help : kHelp)
        if (SameName(name, help.name)) return &help;
    // Reached after every entry has been compared, also for an empty name, so callers must test
    // the result before reading its fields.
    return nullptr;
}

// Copies the example and swaps each COM1 in it for the given port, working left to right with one
// position that only moves forward. The expected output after the // marks is rewritten along with
// the commands: with port COM3, the text `print S_ZTK   // "COM1;"` ends in "COM3;", so command
// and result still agree. The port name goes in as it is, without a check. An example that holds
// no COM1 comes back unchanged.
std::string OnPort(const std::string& example, const std::string& port) {
    // The search is exact, letter case included, so "com1" in an example would not be replaced.
    static const std::string kWritten = "COM1";
    std::string text = example;
    // The loop header has no step of its own: the condition looks for the next match from `at` and
    // stores it there, and npos ends the loop. Each path through the body must therefore move `at`
    // past the match it dealt with, or the same match would be found again for ever.
    for (std::size_t at = 0; (at = text.find(kWritten, at)) != std::string::npos;) {
        // Points just behind the match: in "ZTKOpenPort2 COM1\n" the match starts at 13, so this
        // is 17, the place of the line end.
        const std::size_t after = at + kWritten.size();
        // A digit behind the match means a longer port number: in "COM10" the character at `after`
        // is 0, so the name is left alone, while in "COM1;" or "COM1\n" it is no digit and the
        // name is replaced. A match that ends the text has no next character, which the size test
        // lets through to the replacement.
        if (after < text.size() && text[after] >= '0' && text[after] <= '9') {
            // Resuming at the digit is enough, since a new match has to begin with C and cannot
            // start inside the part already passed.
            at = after;
            continue;
        }
        // From here on `after` is stale whenever the new name is not four characters long, because
        // the rest of the text has shifted.
        text.replace(at, kWritten.size(), port);
        // Steps over the inserted name by its own length, not by that of COM1. With "COM12" put in
        // at 13, the search goes on from 18. Skipping it also keeps the new text from being
        // searched: with port "COM1" the loop would otherwise replace the same place without end.
        at += port.size();
    }
    return text;
}

}  // namespace tarq
