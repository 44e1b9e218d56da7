"""The PC control shows and does what the instrument's own panel does, against a real
arbmain whose EEPROM says hardware version C: the revision the link reads; the standard,
arbitrary, utility and marker screens on the PC's LCD (`orlenta-headless --lcd-png`) beside
the instrument's own ("/sim/lcd.png", keys through `hwsim keys`), compared cell by cell and
by the texts read from both; the TRIG key's trigger read back from the FPGA trace with
`hwsim trace`; a table write after another client's error; and orlenta-link against an
instrument that goes away in the middle of a run."""
import os
import re
import subprocess
import tempfile
import unittest

import arbproc
import lcdcompare
import lcdpanel

# Panel key codes of the instrument.
STD, ARB, UTILITY, MARKERS = 128, 129, 135, 136
LOCAL = 8

# The main window's second line under the screens (LCD row 187) is also the status bar's
# first row: which of the two shows there depends on which was painted last, on the
# instrument as on the PC, not on what either shows.
OVERLAP_ROWS = (187,)
# The header's title area, where notices are drawn.
TITLE_AREA = (0, 0, 241, 19)
# The brightness value of the utility screen: the PC cannot read the instrument's level.
BRIGHTNESS_VALUE = (252, 156, 312, 172)

# Register writes in `hwsim trace --events`, as test_calib_reprogram reads them: the trigger
# bit of a part's control register while the part's run enable is set is a trigger pulse.
WRITE = re.compile(r"^write (bank\d\+0x[0-9A-F]{2}|0x[0-9A-F]{4}) = 0x([0-9A-F]{4})$")
BASE = {"bank0": 0x1400, "bank1": 0x1800, "bank2": 0x0100}
CONTROL, RUN_ENABLE_REGISTER = 0x1400, 0x1408  # part 0
RUN_ENABLE, TRIGGER = 1 << 8, 1 << 5


def register_writes(trace):
    out = subprocess.run([arbproc.hwsim_path(), "trace", trace, "--events"], capture_output=True, text=True,
                         timeout=120)
    if out.returncode != 0:
        raise AssertionError(out.stderr)
    writes = []
    for m in filter(None, map(WRITE.match, out.stdout.splitlines())):
        name = m.group(1)
        if name.startswith("bank"):
            bank, offset = name.split("+")
            address = BASE[bank] + int(offset, 16)
        else:
            address = int(name, 16)
        writes.append((address, int(m.group(2), 16)))
    return writes


def trigger_pulses(writes, first):
    """Trigger pulses of part 0 among writes[first:], the run enable followed from the start."""
    running, count = False, 0
    for i, (address, value) in enumerate(writes):
        if address == RUN_ENABLE_REGISTER:
            running = bool(value & RUN_ENABLE)
        elif address == CONTROL and value & TRIGGER and running and i >= first:
            count += 1
    return count


def is_red(colour):
    r, g, b = colour
    return r > 200 and g < 100 and b < 100


class SamePanelTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.arb = arbproc.ArbMain()
        cls.root = cls.arb.root.name
        subprocess.run([arbproc.hwsim_path(), "eeprom", "--root", cls.root, "--serial", "1234", "--hw-version", "C",
                        "--memory-option", "1"], check=True, capture_output=True, timeout=60)
        cls.trace = os.path.join(cls.root, "trace.bin")
        cls.arb.env = {**os.environ, "ARB_FPGA_TRACE": cls.trace}
        cls.arb.__enter__()
        try:
            cls.arb.wait_started()
            cls.arb.drain()
        except BaseException:
            cls.arb.__exit__(None, None, None)
            raise
        cls.port = str(cls.arb.scpi_port)
        cls.hwsim = arbproc.hwsim_path()

    @classmethod
    def tearDownClass(cls):
        cls.arb.__exit__(None, None, None)

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="orlenta_same_")
        self.addCleanup(self.folder.cleanup)

    def scpi(self, *lines):
        """One session of settings and queries: the queries' answers."""
        rm, inst = arbproc.open_visa(self.arb.scpi_port)
        try:
            answers = [inst.query(line).strip() if line.endswith("?") else inst.write(line) and None
                       for line in lines]
            inst.query("*OPC?")
            return [a for a, line in zip(answers, lines) if line.endswith("?")]
        finally:
            inst.close()
            rm.close()

    def link(self, *args):
        return subprocess.run([arbproc.build_path("pc", "control", "programs", "orlenta-link"), "--port", self.port,
                               *args], capture_output=True, text=True, timeout=120)

    def pc_screen(self, *keys):
        """The PC control's LCD after the keys, each given time to settle."""
        path = os.path.join(self.folder.name, "pc%d.png" % len(os.listdir(self.folder.name)))
        actions = []
        for k in keys:
            actions += ["--key", k, "--settle", "400"]
        out = subprocess.run([arbproc.build_path("pc", "control", "programs", "orlenta-headless"), "--ip",
                              "127.0.0.1", "--port", self.port, "--wait-on", "15000", "--settle", "400", *actions,
                              "--lcd-png", path], capture_output=True, text=True, timeout=120)
        self.assertEqual(out.returncode, 0, out.stderr)
        with open(path, "rb") as f:
            return lcdpanel.decode_png(f.read())

    def instrument_screen(self, *codes):
        """The instrument's own LCD after LOCAL (the PC's session has ended) and the keys;
        every key but the last may leave the picture as it was."""
        lcdpanel.send_keys(self.root, [LOCAL, *codes[:-1]], self.hwsim, change_timeout=1.5, must_change=False)
        return lcdpanel.send_keys(self.root, [codes[-1]], self.hwsim)

    def same_screen(self, pc_keys, codes, texts, differing=()):
        """Both LCDs after the same keys: the cells that differ lie in the rectangles
        `differing`, and every text (text, font, rectangle) stands in both at the same
        places. The two pictures."""
        pc = self.pc_screen(*pc_keys)
        inst = self.instrument_screen(*codes)
        cells = lcdcompare.differing_cells(pc, inst, skip_rows=OVERLAP_ROWS)
        self.assertEqual(lcdcompare.cells_outside(cells, differing), [], "cells differing outside %r" % (differing,))
        for text, font, rect in texts:
            found = [(m.x, m.y) for m in lcdpanel.find_text(pc, text, font, rect)]
            self.assertTrue(found, "no %r on the PC" % text)
            self.assertEqual(found, [(m.x, m.y) for m in lcdpanel.find_text(inst, text, font, rect)], text)
        return pc, inst

    def test_revision_c_and_the_marker_screen_of_that_revision(self):
        out = self.link("hwvers", "--then", "hwversion")
        self.assertEqual(out.returncode, 0, out.stderr)
        result, version = out.stdout.splitlines()
        self.assertEqual(result, "0 2")  # revision 2: C
        self.assertTrue(version.startswith("C/"), version)
        self.scpi("*RST")
        # The High and Low level fields of the later revisions, on both.
        self.same_screen(["FUNC", "MARKERS"], [STD, MARKERS],
                         [("High:", "6x13B", None), ("Low:", "6x13B", None), ("Marker 1", "6x13B", None)])

    def test_standard_arbitrary_and_utility_screens_agree(self):
        self.scpi("*RST", ":TRAC:DEF 1,1024", ":TRAC:SEL 1")
        preview = (100, 130, 319, 146)  # the preview's point labels
        # The channel box shows the instrument's 50 ohm load (the cells of the header), the
        # sample clock of the standard waveform and its points under the preview.
        self.same_screen(["UTILITY", "FUNC"], [UTILITY, STD],
                                 [("SCLK:", "6x9", None), ("2.240", "6x9", None), ("GSa/s", "6x9", None),
                                  ("0", "6x9", preview), ("73", "6x9", preview), ("147", "6x9", preview),
                                  ("223", "6x9", preview)])
        # The arbitrary screen: the active segment's points under the preview.
        self.same_screen(["FUNC", "ARB"], [STD, ARB],
                         [("0", "6x9", preview), ("340", "6x9", preview), ("681", "6x9", preview),
                          ("1023", "6x9", preview)])
        # The utility screen: all but the brightness, which the PC shows as full (100 %),
        # never 0 %, since the command set cannot read the instrument's.
        pc, inst = self.same_screen(["FUNC", "UTILITY"], [STD, UTILITY], [("M.B./FPGA:", "6x13B", None)],
                                    differing=[BRIGHTNESS_VALUE])
        self.assertTrue(lcdpanel.find_text(pc, "100%", "6x13B", BRIGHTNESS_VALUE))
        self.assertTrue(lcdpanel.find_text(inst, "%", "6x13B", BRIGHTNESS_VALUE))

    def test_the_trig_key_triggers_and_draws_no_banner(self):
        # The trigger source of a remote trigger, triggered run mode.
        self.scpi("*RST", ":TRIG:SOUR:ADV BUS", ":INIT:CONT OFF")
        for keys, pulses in (((), 0), (("TRIG",), 1)):
            with self.subTest(keys=keys):
                before = len(register_writes(self.trace))
                pc = self.pc_screen(*keys)
                writes = register_writes(self.trace)
                self.assertEqual(trigger_pulses(writes, before), pulses)
                x0, y0, x1, y1 = TITLE_AREA
                self.assertFalse([(x, y) for y in range(y0, y1 + 1) for x in range(x0, x1 + 1)
                                  if is_red(pc.colour(x, y))], "a notice in the header")
        self.assertEqual(self.scpi(":SYST:ERR?"), ["0, No error"])

    def table_file(self, *rows):
        path = os.path.join(self.folder.name, "table%d.bin" % len(os.listdir(self.folder.name)))
        with open(path, "wb") as f:
            f.write(arbproc.sequence_records(*rows))
        return path

    def test_a_table_write_reports_its_own_result(self):
        self.scpi("*RST", ":TRAC:DEF 1,1024")
        # Another client leaves an error in the queue; the table's result is the table's.
        self.scpi(":NOSUCH:HEADER")
        out = self.link("table-write", "2", self.table_file((100, 1, 0), (2, 1, 1), (1, 1, 0)))
        self.assertEqual((out.returncode, out.stderr), (0, ""))
        self.assertEqual(self.scpi(":TABL:LINE:READ 2,0?"), ["3"])
        self.scpi(":NOSUCH:HEADER")
        out = self.link("table-write", "2", self.table_file((5, 1, 0), (6, 1, 0)))
        self.assertEqual(out.returncode, 1)
        self.assertEqual(out.stderr.splitlines(), ["row 72: Sequencer steps is less than 3"])
        self.assertEqual(self.scpi(":SYST:ERR?"), ["0, No error"])


class KilledInstrumentTest(unittest.TestCase):
    def test_orlenta_link_stops_at_the_lost_connection(self):
        with arbproc.ArbMain() as arb:
            arb.wait_started()
            arb.drain()
            actions = ["get", "1054"]
            for _ in range(20000):
                actions += ["--then", "get", "1054"]
            link = subprocess.Popen([arbproc.build_path("pc", "control", "programs", "orlenta-link"), "--port",
                                     str(arb.scpi_port), *actions], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                    text=True)
            try:
                # The first answers have come: the instrument goes away in the middle.
                self.assertTrue(link.stdout.readline().startswith("6 "))
                arb.proc.kill()
                out, err = link.communicate(timeout=120)
            finally:
                if link.poll() is None:
                    link.kill()
                    link.wait()
            self.assertEqual(link.returncode, 3, err[-2000:])
            self.assertEqual(err.splitlines(),
                             ["orlenta-link: the connection to 127.0.0.1 port %d was lost" % arb.scpi_port])


if __name__ == "__main__":
    arbproc.main()
