"""orlenta-link against a real arbmain: front-panel attribute writes and reads, tables,
identity and interface fields through the PC control's instrument link, read back over
SCPI with pyvisa-py."""
import os
import subprocess
import tempfile
import unittest

import arbproc


def option_word(text):
    """The option word of an *OPT? answer ("%d0%s": channel count, a '0', memory "16" or
    "32", "D" with the digital board)."""
    channels = int(text[0])
    memory = {"08": 2, "16": 3, "32": 4, "64": 5}[text[2:4]]
    digital = 1 if text.endswith("D") else 0
    return channels | memory << 3 | digital << 6


class OrlentaLinkTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.inst = arbproc.VisaInstrument().__enter__()
        cls.inst.arb.wait_started()
        cls.inst.arb.drain()  # its log is read from now on: a full pipe would stop arbmain
        cls.port = str(cls.inst.arb.scpi_port)

    @classmethod
    def tearDownClass(cls):
        cls.inst.__exit__(None, None, None)

    def link(self, *args):
        return subprocess.run([arbproc.build_path("pc", "control", "programs", "orlenta-link"),
                               "--port", self.port, *args], capture_output=True, text=True, timeout=60)

    def assertLink(self, args, stdout="", status=0):
        """Runs orlenta-link; its exit status and (unless None) its output must be these."""
        out = self.link(*args)
        self.assertEqual(out.returncode, status, out.stderr)
        if stdout is not None:
            self.assertEqual(out.stdout, stdout)
        return out

    def test_sample_clock_written_and_read(self):
        self.assertLink(["set", "1055", "987654321"])
        self.assertEqual(float(self.inst.query(":FREQ:RAST?")), 987654321.0)
        self.assertLink(["get", "1055"], "6 987654321\n")

    def test_run_mode(self):
        query = ":INIT:CONT:STATE?; :INIT:GATE:STATE?"
        self.assertLink(["set", "2000", "2"])
        self.assertEqual(self.inst.query(query), "OFF;ON")
        self.assertLink(["get", "2000"], "2 2\n")
        self.assertLink(["set", "2000", "1"])
        self.assertEqual(self.inst.query(query), "OFF;OFF")
        self.assertLink(["get", "2000"], "2 1\n")
        self.assertLink(["set", "2000", "0"])
        self.assertEqual(self.inst.query(query).split(";")[0], "ON")
        self.assertLink(["get", "2000"], "2 0\n")

    def test_output_state_and_its_channel_leds(self):
        self.assertEqual(self.inst.query(":TABL:LINE:READ 28,0?"), "AAAAAA==")
        out = self.assertLink(["-v", "set", "1045", "ON"])
        self.assertEqual(self.inst.query(":OUTP:STAT?"), "ON")
        # The read-back after the write carries the LED of output 1.
        self.assertEqual(out.stderr.splitlines().count("channel leds 0x0001"), 1, out.stderr)
        self.assertLink(["get", "1045"], "2 1\n")
        out = self.assertLink(["-v", "set", "1045", "0"])
        self.assertEqual(self.inst.query(":OUTP:STAT?"), "OFF")
        self.assertEqual(out.stderr.splitlines()[-1], "channel leds 0x0000", out.stderr)
        self.assertEqual(self.inst.query(":TABL:LINE:READ 28,0?"), "AAAAAA==")

    def test_option_word(self):
        self.assertLink(["get", "1333"], "7 %d\n" % option_word(self.inst.query("*OPT?")))

    def test_errors_of_a_write_are_read_back_on_request(self):
        self.inst.query("*CLS;*OPC?")
        self.assertLink(["set", "1055", "1e20", "--then", "error"], "17 Data out of range\n")

    def test_horizontal_unit_stays_on_the_pc(self):
        out = self.assertLink(["set", "2003", "3"], status=1)
        self.assertIn("row 18", out.stderr)
        self.assertLink(["set", "2003", "2"])

    def test_a_text_value_runs_no_second_command(self):
        self.inst.query("*ESE 0;*OPC?")
        self.assertLink(["set", "1292", "x;*ESE 8"])
        self.assertEqual(self.inst.query("*ESE?"), "0")

    def table_file(self, *steps):
        f = tempfile.NamedTemporaryFile(delete=False, suffix=".bin")
        f.write(arbproc.sequence_records(*steps))
        f.close()
        self.addCleanup(os.unlink, f.name)
        return f.name

    def test_sequence_table_written_as_a_block_and_read_back(self):
        rows = [(100, 1, 0), (2, 3, 1), (1, 1, 0)]
        self.assertLink(["table-write", "2", self.table_file(*rows)])
        self.assertEqual(self.inst.query(":TABL:LINE:READ 2,0?"), "3")
        self.assertEqual([self.inst.query(":TABL:LINE:READ 2,%d?" % i) for i in (1, 2, 3)],
                         ["1,100,0", "3,2,1", "1,1,0"])
        expected = "rows 3 rowsize 8\n" + "".join(
            arbproc.sequence_records(r).hex() + "\n" for r in rows)
        self.assertLink(["table-read", "2"], expected)
        # Two steps are too few: the instrument's error comes back, the table stays.
        out = self.assertLink(["table-write", "2", self.table_file((5, 1, 0), (6, 1, 0))], status=1)
        self.assertIn("row 72", out.stderr)
        self.assertLink(["table-read", "2"], expected)

    def test_identity_and_interface_fields(self):
        self.assertLink(["hwversion"], self.inst.query(":TABL:LINE:READ 27,0?") + "\n")
        self.assertLink(["flash", "I"], "RV5730D\n")
        self.assertLink(["mac"], self.inst.query(":SYST:IP:MAC?") + "\n")
        self.assertLink(["gpib", "7"])
        self.assertEqual(self.inst.query(":SYST:GPIB:ADDR?"), "7")
        self.assertLink(["gpib"], "7\n")
        words = [self.inst.query(q) for q in (":SYST:IP:BOOT?", ":SYST:IP:ADDR?", ":SYST:IP:MASK?", ":SYST:IP:GAT?")]
        self.assertEqual(words, ["ON", "192.0.2.10", "255.255.255.0", "0.0.0.0"])
        out = self.assertLink(["lan"], None)
        self.assertTrue(out.stdout.startswith("dhcp 1 ip 192.0.2.10 mask 255.255.255.0 gateway 0.0.0.0"), out.stdout)


if __name__ == "__main__":
    arbproc.main()
