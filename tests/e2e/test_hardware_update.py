"""The hardware update after each message, seen in the register trace of the simulated
FPGA (ARB_FPGA_TRACE, cut at the message's boundaries, decoded by `hwsim trace
--events`): the re-programming after "*RST", the writes of single settings against
golden files, the registers after a reset, and a refused raster divider.
ARB_UPDATE_GOLDEN=1 writes the golden files instead of comparing them."""
import os
import unittest

import arbproc
from test_image_reset import Session

GOLDEN_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden")


def expect_golden(test, name, events):
    path = os.path.join(GOLDEN_DIR, name + ".txt")
    if os.environ.get("ARB_UPDATE_GOLDEN") == "1":
        os.makedirs(GOLDEN_DIR, exist_ok=True)
        with open(path, "w") as f:
            f.writelines(e + "\n" for e in events)
        return
    with open(path) as f:
        want = [line.rstrip("\n") for line in f]
    test.assertEqual(events, want, name)


def run_enable(events, bank):
    """The values written to a bank's run-control register (+0x08), in order."""
    prefix = "write bank%d+0x08 = " % bank
    return [int(e[len(prefix):], 16) for e in events if e.startswith(prefix)]


def start_trigger_pulses(events, bank):
    """Writes that set the software-trigger bit (bit 5 of +0x00) of a bank after the last
    write that set its run enable (bit 8 of +0x08)."""
    run = "write bank%d+0x08 = " % bank
    last = max((i for i, e in enumerate(events) if e.startswith(run) and int(e[len(run):], 16) & 0x0100), default=-1)
    control = "write bank%d+0x00 = " % bank
    return [e for e in events[last + 1:] if e.startswith(control) and int(e[len(control):], 16) & 0x0020]


class HardwareUpdateTest(unittest.TestCase):
    def test_reset_reprograms_both_parts(self):
        with Session() as s:
            self.assertEqual(s.query("*OPC?"), "1")  # the start-up is over before the trace is cut
            answer, events = s.traced_query("*RST;*OPC?")
            self.assertEqual(answer, "1")
            # The standard wave's 2.24 GHz clock reaches both parts' DDS once.
            for strobe, part in (("0x1014", 0), ("0x1018", 1)):
                for word in (962072674, 304000000):
                    hits = [e for e in events
                            if e.startswith("train %s dds part%d" % (strobe, part)) and e.endswith(" data %d" % word)]
                    self.assertEqual(len(hits), 1, (strobe, word))
            # Each part's last re-programming leaves it running, with one start trigger,
            # and segment 0 (14 units of 16 points: 224 points) is in each part's table.
            for bank in (0, 1):
                values = run_enable(events, bank)
                self.assertTrue(values, bank)
                self.assertEqual(values[-1] & 0x0100, 0x0100, bank)
                self.assertEqual(len(start_trigger_pulses(events, bank)), 1, bank)
                self.assertIn("table bank%d segment start=0 stop=13 count=0 flags=0x00 [0000 01A0 0000 0000 0000]" % bank,
                              events)
            self.assertEqual(s.query(":SYST:ERR?"), "0, No error")
            self.assertEqual(s.arb.stop(), 0)

    def test_single_settings_write_their_golden_traces(self):
        cases = [
            ("update_user_mode_clock", [":FUNC:MODE USER"], ":FREQ:RAST 1.2e9", ":FUNC:MODE?;:FREQ:RAST?",
             "USER;1.20000000000e+09"),
            ("update_amplitude", [], ":VOLT 1.5;:VOLT?", ":VOLT?", "1.500000"),
            ("update_output_on", [], ":OUTP ON", ":OUTP?", "ON"),
            ("update_triggered", [], ":INIT:CONT OFF", ":INIT:CONT?", "OFF"),
        ]
        for name, before, message, query, answer in cases:
            with self.subTest(name), Session() as s:
                self.assertEqual(s.query("*RST;*OPC?"), "1")
                for m in before:
                    self.assertEqual(s.query(m + ";*OPC?"), "1")
                _, events = s.traced_query(message + ";*OPC?")
                expect_golden(self, name, events)
                if name == "update_triggered":
                    # Triggered mode: the part runs again but waits for its trigger.
                    self.assertEqual(run_enable(events, 0)[-1] & 0x0100, 0x0100)
                    self.assertEqual(start_trigger_pulses(events, 0), [])
                self.assertEqual(s.query(query), answer)
                self.assertEqual(s.query(":SYST:ERR?"), "0, No error")
                self.assertEqual(s.arb.stop(), 0)

    def test_amplitude_writes_numbers_and_attenuator_without_reprogramming(self):
        with Session() as s:
            self.assertEqual(s.query("*RST;*OPC?"), "1")
            answer, events = s.traced_query(":VOLT 1.5;:VOLT?")
            self.assertEqual(answer, "0.500000")
            self.assertEqual(s.query(":VOLT?"), "1.500000")
            trains = [e for e in events if e.startswith("train 0x1000 part0 words ")]
            self.assertEqual(len(trains), 1)
            words = trains[0].split()[4:]
            self.assertEqual((words[7], words[2]), ("DBFC", "7FFC"))
            self.assertIn("train 0x1038 attenuator word 4", events)
            self.assertLess(events.index(trains[0]), events.index("train 0x1038 attenuator word 4"))
            self.assertFalse([e for e in events if e.startswith("train 0x1014")])
            self.assertEqual(s.arb.stop(), 0)

    def test_reset_brings_the_registers_back(self):
        def last_values(commands):
            with Session() as s:
                for c in commands:
                    self.assertEqual(s.query(c + ";*OPC?"), "1")
                self.assertEqual(s.arb.stop(), 0)
                last = {}
                for w in arbproc.register_writes(s.trace):
                    address, value = w.split("=")
                    last[address] = value
                return last

        reset_alone = last_values(["*RST"])
        after = last_values([":FUNC:MODE USER;:FREQ:RAST 1.2e9", ":VOLT 1.5", ":OUTP ON", ":INIT:CONT OFF", "*RST"])
        self.assertEqual(after, reset_alone)

    def test_external_clock_divider_below_75_mhz_is_refused(self):
        with Session() as s:
            s.inst.write(":FREQ:RAST:SOUR EXT;:FREQ:RAST:EXT:FREQ 150e6;:FREQ:RAST:DIV 4")
            self.assertEqual(s.query(":SYST:ERR?"), "-221, Settings conflict")
            self.assertEqual(s.query(":FREQ:RAST:DIV?"), "1")
            _, events = s.traced_query(":FREQ:RAST:EXT:FREQ 150e6;:FREQ:RAST:DIV 2;*OPC?")
            self.assertEqual(s.query(":SYST:ERR?"), "0, No error")
            # Part 0's DDS is powered down (bit 4 of 0x1064) for the external clock.
            dds = [int(e.split(" = ")[1], 16) for e in events if e.startswith("write 0x1064 = ")]
            self.assertTrue([v for v in dds if v & 0x0010], events)
            self.assertTrue([e for e in events if e.startswith("train 0x1000 part0 words ")])
            self.assertEqual(s.arb.stop(), 0)


if __name__ == "__main__":
    arbproc.main()
