"""Command lines that name an operation: names in any case, output variables made before the call,
and lines refused with a clear error before the operation is called."""
import unittest

import tarq_harness as tarq


class Outcome(tuple):
    """(status, output lines), compared as such; its stderr shows when a comparison fails, since a
    tarq that stopped before running a command says why only there."""

    def __new__(cls, status, lines, stderr):
        outcome = super().__new__(cls, (status, lines))
        outcome.stderr = stderr
        return outcome

    def __repr__(self):
        return "%s (stderr: %r)" % (tuple.__repr__(self), self.stderr)


def run(*commands):
    arguments = ["--loopback", "COM1"]
    for command in commands:
        arguments += ["-c", command]
    status, out, err = tarq.run(*arguments)
    return Outcome(status, out.splitlines(), err)


class CommandLines(unittest.TestCase):
    def test_output_variables_exist_before_the_call_and_keep_their_values_until_it_stores(self):
        self.assertEqual(run("ZTKGetStatus2 0, 0, 0", "print V_ZTK", "ZTKTerminalPort2", "print S_ZTK"),
                         (1, ["error 10035: No port is selected for command line operations. Commands will not "
                              "work until you select a port.", "0", '"None"']))

    def test_a_refused_line_calls_nothing(self):
        status, lines = run("Variable V_ZTK = 3",
                            'ZTKGetStatus2 "0", 0, 0',  # would fail with 10035 if it were called
                            "ZTKOperationsPort2 COM1 COM2",
                            "ZTKOperationsPort2 /Q COM1",
                            "ZTKOperationsPort2; print S_ZTK; print V_ZTK")
        self.assertEqual(status, 1)
        self.assertEqual(lines, [
            "error 2107: The value has the wrong type. channelNumber takes a number, not a string.",
            "error 2101: Syntax error. Expected ',' between parameters, at: COM2",
            "error 2109: Unknown flag. ZTKOperationsPort2 has no flag /Q.",
            '"None"', "3"])

    def test_an_output_variable_name_taken_by_a_wave_stops_the_call(self):
        status, lines = run("Make/N=1 V_ZTK", "ZTKGetStatus2 0, 0, 0")
        self.assertEqual((status, lines), (1, [
            "error 2105: The name belongs to another kind of object. The output variable V_ZTK cannot be made."]))

    def test_operation_names_and_flags_in_any_case(self):
        self.assertEqual(run("ztkoperationsport2 com1", "ZTKOPERATIONSPORT2; print S_ZTK",
                             "zTkGeTpOrTlIsT2/sCaN; print s_ztk"),
                         (0, ['"COM1"', tarq.port_list_text(["COM1"])]))


if __name__ == "__main__":
    unittest.main()
