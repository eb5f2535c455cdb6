"""ZTK2's resources, defined once.

generate.py turns these definitions into the library's resource image on POSIX (an ELF note the
platform reads as Windows reads a PE resource section) and into the resource script that the
Windows build compiles. Texts are bytes, stored and shown exactly as written here.
"""
from dataclasses import dataclass, field

# Integer resource types, as Windows numbers them.
RT_MENU = 4
RT_DIALOG = 5

# Window classes a dialog item may name by ordinal.
BUTTON, EDIT, STATIC, LISTBOX, SCROLLBAR, COMBOBOX = 0x80, 0x81, 0x82, 0x83, 0x84, 0x85


# String list 1100: the text of error code 10000 + N is entry N.
ERROR_TEXTS = [
    b"ZTK2 unable to open window",  # 10001
    b"Invalid baud rate",  # 10002
    b"Data bits must be 7 or 8",  # 10003
    b"Stop bits must be 1 or 2",  # 10004
    b"Parity is 0 for none, 1 for odd, 2 for even",  # 10005
    b"Handshake is 0 for none, 1 for CTS, 2 for XON/XOFF",  # 10006
    b"Echo is 0 for off, 1 for on",  # 10007
    b"Port is 0 for modem, 1 for printer",  # 10008
    b"Buffer size must be at least 32 bytes",  # 10009
    b"The port is busy",  # 10010
    b"The port could not be initialized",  # 10011
    b"There is not enough memory for the input buffer",  # 10012
    b"No port is selected",  # 10013
    b"Another ZTK2 operation is in progress",  # 10014
    b"The numeric format must end with a valid numeric conversion character.",  # 10015
    b"Not used.",  # 10016
    b"Not used.",  # 10017
    b"This version of ZTK2 requires Tarq version 8.00 or later",  # 10018
    b"Can\xd5t do ZTKBinaryWaveRead2 or ZTKBinaryWaveWrite2 on a text wave. Use ZTKWaveRead2 or ZTKWaveWrite2.",  # 10019
    b"The channel number must be 0 (for the input port) or 1 (for the output port).",  # 10020
    b"The status code must be between 0 and 6.",  # 10021
    b"Break detected.",  # 10022
    b"No parallel device is selected.",  # 10023
    b"A framing error occurred (check baud rate, parity, stop bits).",  # 10024
    b"An I/O error occurred.",  # 10025
    b"Mode error.",  # 10026
    b"Parallel device is out of paper.",  # 10027
    b"Overrun error - too many characters received or sent to fit in buffer.",  # 10028
    b"Parallel port timeout.",  # 10029
    b"Input overrun error - too many characters received to fit in input buffer.",  # 10030
    b"A parity error occurred (check baud rate, parity, stop bits).",  # 10031
    b"Input overrun error - too many characters sent to fit in output buffer.",  # 10032
    b"An communications error of unknown nature occurred.",  # 10033
    b"Unknown port name.",  # 10034
    b"No port is selected for command line operations. Commands will not work until you select a port.",  # 10035
    b"No port is selected for terminal operations. Terminal operations will not work until you select a port.",  # 10036
    b"Expected the name of an installed port (such as Printer, Modem, COM1, COM2).",  # 10037
    b"Expected the name of an installed port (such as Printer, Modem, COM1, COM2) or 'None'.",  # 10038
    b"The specified port is not available on this machine.",  # 10039
    b"Expect 0 (CR), 1 (LF), or 2 (CRLF) for terminalEOL.",  # 10040
    b"The port can't be opened. This machine may not have the specified port or may not be configured to use the port.",  # 10041
    b"The port appears to be in use by another program.",  # 10042
    b"This baud rate is not supported on Windows.",  # 10043
    b"A UNIX-related error occurred. See the history for diagnostics.",  # 10044
    b"A system-related error occurred. See the history for diagnostics.",  # 10045
    b"Bad binary data type. Codes are the same as those used for the WaveType function.",  # 10046
    b"Serial reads are limited to 4 billion bytes at a time.",  # 10047
    b"Serial writes are limited to 4 billion bytes at a time.",  # 10048
    b"Buffer size must be from 32 to 100,000,000 bytes",  # 10049
    b"The item length /N must be a whole number from 0 to 9.2e18.",  # 10050
    b"The string length /S must be from 0 to 2147483647 bytes.",  # 10051
    b"RTS is run by the CTS handshake (out=1): turn it off (ZTK2 out=0) to set RTS.",  # 10052
    b"DTR is run by the DTR handshake (in=1): turn it off (ZTK2 in=0) to set DTR.",  # 10053
    b"The port has no modem lines: DTR, RTS and break cannot be set, nor DSR, DCD and RI read.",  # 10054
    b"A line pulse or break lasts from 1 to 60000 milliseconds.",  # 10055
    b"A line is set with 0 (off) or 1 (on).",  # 10056
    b"This system drops DTR and RTS when a port closes: they cannot be kept up (hupcl=0).",  # 10057
    b"The port's device cannot send a break.",  # 10058
]

# String list 1102: the changing texts of the menu's transfer items, and the file alert.
MENU_TEXTS = [
    b"Send ZTK2 Text",
    b"Send Selected Text",
    b"Stop Sending Text",
    b"Send File...",
    b"Stop Sending File",
    b"Receive File...",
    b"Stop Receiving File",
    b"Error opening file",
]

STRING_LISTS = {1100: ERROR_TEXTS, 1102: MENU_TEXTS}

# The operation list (kind ZEPC, number 1100): the operations the host may offer, in this order,
# each with the host's category word.
OPERATION_LIST_ID = 1100
OPERATION_CATEGORY = 0x0070
OPERATIONS = [
    b"ZTK2",
    b"ZTKRead2",
    b"ZTKWrite2",
    b"ZTKReadWave2",
    b"ZTKWriteWave2",
    b"ZTKReadBinary2",
    b"ZTKWriteBinary2",
    b"ZTKReadBinaryWave2",
    b"ZTKWriteBinaryWave2",
    b"ZTKReadHex2",
    b"ZTKWriteHex2",
    b"ZTKReadHexWave2",
    b"ZTKWriteHexWave2",
    b"ZTKGetStatus2",
    b"ZTKOpenPort2",
    b"ZTKClosePort2",
    b"ZTKTerminalPort2",
    b"ZTKOperationsPort2",
    b"ZTKGetPortList2",
]


@dataclass
class Item:
    text: bytes  # empty for a separator
    grayed: bool = False
    checked: bool = False


SEPARATOR = Item(b"")


@dataclass
class Menu:
    title: bytes
    items: list  # item n is items[n - 1]; its command identifier is n


MENUS = {
    100: Menu(b"ZTK2", [
        Item(b"Open ZTK2 Window"),
        SEPARATOR,
        Item(b"ZTK2 Settings..."),
        SEPARATOR,
        Item(b"Terminal Port"),
        Item(b"Save File...", grayed=True),
        Item(b"Insert File...", grayed=True),
        Item(b"Send File...", grayed=True),
        Item(b"Receive File...", grayed=True),
        Item(b"Send Selected Text", grayed=True),
        SEPARATOR,
        Item(b"Operations Port"),
        SEPARATOR,
        Item(b"Reset Serial Ports..."),
        SEPARATOR,
        Item(b"ZTK2 Help"),
    ]),
    # The port submenus as stored; their items are replaced at start-up.
    101: Menu(b"Terminal Port", [Item(b"(ZTK2 is not yet loaded"), SEPARATOR, Item(b"Off Line", checked=True)]),
    102: Menu(b"Operations Port", [Item(b"(ZTK2 is not yet loaded"), SEPARATOR, Item(b"Off Line", checked=True)]),
}

# Menu-installation records (kind ZEPM, number 1100): (the host's menu, the menu added to it as a
# submenu under that menu's title, flags).
MENU_INSTALLATION_ID = 1100
MENU_INSTALLATIONS = [(8, 100, 0)]

# Submenu-attachment records (kind ZEPS, number 1100): (submenu, the menu it hangs in, item).
SUBMENU_ATTACHMENT_ID = 1100
SUBMENU_ATTACHMENTS = [(101, 100, 5), (102, 100, 12)]

# Menu help (kind ZEPH, numbered as the menu): (item, help, help while disabled); item 0 is the
# title. Items not listed have no help.
DISABLED_WINDOW = b"Not available because the ZTK2 window is not active or the terminal port is on line."
DISABLED_TRANSFER = (b"Not available because ZTK2 is not running or no terminal port is selected or another "
                     b"operation is in progress.")
MENU_HELP = {
    100: [
        (0, b"ZTK2: serial port I/O from the command line and a dumb terminal window.", b""),
        (1, b"Starts ZTK2 if it is not running. Then opens ZTK2 window. ZTK2 does serial port I/O and dumb "
            b"terminal emulation.", b""),
        (2, b"", b""),
        (3, b"Displays a dialog in which you can select which port to use and set up the communications "
            b"parameters for the port.", b""),
        (4, b"", b""),
        (5, b"Determines the port used for dumb-terminal operations.", b""),
        (6, b"Saves the text in the ZTK2 window in a file that you select.", DISABLED_WINDOW),
        (7, b"Inserts data from a plain text file into the ZTK2 window.", DISABLED_WINDOW),
        (8, b"Sends the contents of a plain text file that you select to the terminal port.", DISABLED_TRANSFER),
        (9, b"Puts characters received by the terminal port in a file that you select. Select again to stop.",
         DISABLED_TRANSFER),
        (10, b"Sends the selected text in the ZTK2 window to the terminal port. If no selection, sends all text.",
         DISABLED_TRANSFER),
        (11, b"", b""),
        (12, b"Determines the port used for command line operations like ZTKRead2, ZTKWrite2.", b""),
    ],
}


@dataclass
class Control:
    id: int
    window_class: int
    style: int
    x: int
    y: int
    width: int
    height: int
    text: bytes = None  # None: no text


@dataclass
class Dialog:
    caption: bytes
    font_size: int
    font: bytes
    style: int
    x: int
    y: int
    width: int
    height: int
    controls: list = field(default_factory=list)


DIALOGS = {
    1100: Dialog(b"ZTK2 Settings", 8, b"MS Sans Serif", 0x80C800C4, 50, 25, 332, 188, [
        Control(1, BUTTON, 0x50010001, 232, 171, 41, 13, b"OK"),
        Control(2, BUTTON, 0x50010000, 279, 171, 39, 13, b"Cancel"),
        Control(3, STATIC, 0x50020002, 19, 8, 17, 9, b"Port:"),
        Control(4, COMBOBOX, 0x50210203, 39, 6, 80, 172, None),
        Control(5, STATIC, 0x50020000, 128, 8, 84, 9, b"This port is currently open"),
        Control(6, STATIC, 0x50020000, 128, 8, 88, 9, b"This port is currently closed"),
        Control(7, BUTTON, 0x50010002, 39, 23, 58, 11, b"Open this port"),
        Control(8, BUTTON, 0x50010002, 39, 23, 78, 11, b"Close this port"),
        Control(9, STATIC, 0x50020000, 128, 24, 129, 10, b"(Port will be opened when you click OK.)"),
        Control(10, STATIC, 0x50020000, 128, 24, 130, 10, b"(Port will be closed when you click OK.)"),
        Control(11, BUTTON, 0x50010002, 39, 36, 124, 11, b"Use this port for terminal operations"),
        Control(12, BUTTON, 0x50010002, 39, 48, 143, 11, b"Use this port for command line operations"),
        Control(13, STATIC, 0x50020002, 39, 69, 37, 8, b"Baud Rate:"),
        Control(14, COMBOBOX, 0x50210203, 79, 68, 58, 150, None),
        Control(15, STATIC, 0x50020002, 180, 69, 63, 8, b"Input Handshaking:"),
        Control(16, COMBOBOX, 0x50210203, 246, 68, 58, 90, None),
        Control(17, STATIC, 0x50020002, 34, 87, 42, 8, b"Data Length:"),
        Control(18, COMBOBOX, 0x50210203, 79, 86, 58, 93, None),
        Control(19, STATIC, 0x50020002, 175, 87, 68, 8, b"Output Handshaking:"),
        Control(20, COMBOBOX, 0x50210203, 246, 86, 58, 75, None),
        Control(21, STATIC, 0x50020002, 45, 105, 31, 8, b"Stop Bits:"),
        Control(22, COMBOBOX, 0x50210203, 79, 104, 58, 77, None),
        Control(23, STATIC, 0x50020002, 188, 106, 55, 8, b"Input Buffer Size:"),
        Control(24, EDIT, 0x50810080, 246, 105, 42, 12, None),
        Control(25, STATIC, 0x50020002, 56, 122, 20, 8, b"Parity:"),
        Control(26, COMBOBOX, 0x50210203, 79, 121, 58, 60, None),
        Control(27, STATIC, 0x50020002, 38, 147, 39, 8, b"Local Echo:"),
        Control(28, COMBOBOX, 0x50210203, 80, 146, 58, 43, None),
        Control(29, STATIC, 0x50020002, 152, 147, 47, 8, b"Terminal EOL:"),
        Control(30, COMBOBOX, 0x50210203, 202, 146, 58, 43, None),
        Control(31, BUTTON, 0x50010002, 16, 172, 101, 13, b"Save setup with experiment"),
    ]),
}
