"""Modulation over SCPI (pyvisa with the pyvisa-py backend): the fresh answers, settings
and refusals of the active part's modulation unit, and the designs arbmain writes in the
modulation function mode - read back from its FPGA trace with hwsim (segment and
sequence-line records, memory units), played back and checked with numpy and scipy, and
compared point for point with the same designs made in-process by a dump program."""
import json
import math
import os
import struct
import subprocess
import tempfile
import unittest

import numpy as np
from scipy.signal import hilbert

import arbproc
from test_pattern import FIRST_UNIT, Traced, repeats

MID = 2047  # the code of 0 V
# The halves of a memory unit: words 16..31 play the pair's odd user channel (1 or 3, the
# I channel of an I/Q design), words 0..15 its even channel (2 or 4, Q).
I_HALF, Q_HALF = 1, 0


def last_design(records):
    """The segments (start, stop) and sequence lines (start, stop, repeats) of the last
    design written: its segment table starts at FIRST_UNIT."""
    firsts = [n for n, r in enumerate(records) if r[0] == "segment" and r[1] == FIRST_UNIT]
    if not firsts:
        return [], []
    tail = records[firsts[-1]:]
    segments = [(s, e) for k, s, e, _, _ in tail if k == "segment" and s >= FIRST_UNIT]
    lines = [(s, e, repeats(c, f)) for k, s, e, c, f in tail if k == "sequence-line"]
    return segments, lines


def codes(memory, start, stop, half):
    """The codes a segment plays on one half of the units (I_HALF or Q_HALF), after the
    lead-in unit."""
    return np.concatenate([np.array(memory[u][16 * half:16 * half + 16]) for u in range(start + 1, stop + 2)])


def stream(segments, lines, memory, half):
    """The played stream: each line plays its segment as often as it says; a design
    without the sequencer is its one segment."""
    if not lines:
        (s, e), = segments
        return codes(memory, s, e, half)
    return np.concatenate([np.tile(codes(memory, s, e, half), r) for s, e, r in lines])


def runs_of_cycles(x):
    """Cycle lengths (samples between rising zero crossings about MID) of a stream."""
    v = x.astype(float) - MID
    rising = np.nonzero((v[:-1] < 0) & (v[1:] >= 0))[0]
    return np.diff(rising)


def split_runs(periods, tolerance=0.2):
    """Consecutive periods grouped where the period changes by more than `tolerance`:
    (mean period, number of cycles) of each group."""
    groups = [[periods[0]]]
    for p in periods[1:]:
        ref = np.mean(groups[-1])
        if abs(p - ref) > tolerance * ref:
            groups.append([p])
        else:
            groups[-1].append(p)
    return [(float(np.mean(g)), len(g)) for g in groups]


def le_doubles(*values):
    return list(struct.pack("<%dd" % len(values), *values))


class ModulationParametersTest(unittest.TestCase):
    def test_fresh_answers_settings_and_refusals(self):
        with arbproc.VisaInstrument() as i:
            q = i.query
            i.inst.write("*CLS")
            fresh = {
                ":SOUR:MOD:TYPE?": "OFF",
                ":MOD:CARR?": "1.000000000e+06",
                ":AM:DEPT?": "50.00",
                ":FM:DEV?": "5.000000000e+05",
                ":SWE:TIME?": "1.000000000e-05",
                ":SWE:SPAC?": "LIN",
                ":FSK:FREQ:SHIF?": "2.000000000e+06",
                ":ASK:AMPL:STAR?": "1.000",
                ":FHOP:DWEL:MODE?": "VAR",
                ":PSK:TYPE?": "PSK",
                ":QAM:TYPE?": "16QAM",
            }
            for query, answer in fresh.items():
                self.assertEqual(q(query), answer, query)
            self.assertEqual(q(":MOD:TYPE SWE;:MOD:TYPE?"), "SWE")
            self.assertEqual(q(":AM:DEPT 60;:AM:DEPT?"), "60.00")
            self.assertEqual(q(":MOD:CARR 2e9;:SYST:ERR?"), "-898, illegal argument")
            self.assertEqual(q(":MOD:CARR?"), "1.000000000e+06")
            self.assertEqual(q(":MOD:LOAD:DEMO;:SYST:ERR?"), "0, No error")
            self.assertEqual(q(":QAM:DATA?"), "N/A")
            self.assertEqual(q(":SYST:ERR?"), "0, No error")


class ModulationMemoryTest(unittest.TestCase):
    def design(self, message, units, blocks=()):
        """Sends the message (then each (command, bytes) block), expects no error and
        gives the last design's segments, lines and the played streams of I and Q."""
        with Traced(self) as t:
            t.inst.write(message)
            for command, data in blocks:
                t.inst.write_binary_values(command, data, datatype="B")
            self.assertEqual(t.query(":SYST:ERR?"), "0, No error")
            records, memory = t.read(units)
        segments, lines = last_design(records)
        self.assertTrue(segments)
        self.assertEqual(segments[0][0], FIRST_UNIT)
        return segments, lines, [stream(segments, lines, memory, h) for h in (I_HALF, Q_HALF)]

    def test_carrier(self):
        segments, lines, (a, b) = self.design(":FUNC:MODE MOD", 100)
        self.assertEqual([16 * (e - s + 1) for s, e in segments], [1280])
        self.assertEqual(lines, [])
        np.testing.assert_array_equal(a, b)
        i = np.arange(1280)
        np.testing.assert_array_equal(a, np.trunc(2047 + 2047 * np.sin(i * (2 * np.pi / 1280))).astype(int))

    def test_am(self):
        segments, _, (a, b) = self.design(":FUNC:MODE MOD;:MOD:TYPE AM;:MOD:CARR 800e3", 6500)
        self.assertEqual([16 * (e - s + 1) for s, e in segments], [102400])
        np.testing.assert_array_equal(a, b)
        x = a.astype(float) - MID
        spectrum = np.abs(np.fft.rfft(x))
        self.assertEqual(int(np.argmax(spectrum)), 800)
        for side in (799, 801):
            d = 20 * math.log10(spectrum[side] / spectrum[800])
            self.assertAlmostEqual(d, 20 * math.log10((0.5 / 4) / (1 - 0.5 / 2)), delta=0.1)
        envelope = np.abs(hilbert(x))
        envelope = envelope[1000:-1000] / envelope.max()
        self.assertAlmostEqual(envelope.min(), 0.5, delta=0.01)
        self.assertAlmostEqual(envelope.max(), 1.0, delta=0.01)

    def test_fsk_from_a_table(self):
        segments, lines, (a, _) = self.design(":FUNC:MODE MOD;:MOD:TYPE FSK", 7000,
                                              [(":FSK:DATA ", [0, 0, 1, 1])])
        groups = split_runs(runs_of_cycles(np.tile(a, 2)))[1:-1]  # whole runs only
        self.assertGreaterEqual(len(groups), 2)
        longer = [g for g in groups if g[0] > np.mean([p for p, _ in groups])]
        shorter = [g for g in groups if g not in longer]
        ratio = np.mean([p for p, _ in longer]) / np.mean([p for p, _ in shorter])
        self.assertAlmostEqual(ratio, 2.0, delta=0.08)
        for p, n in groups:
            self.assertAlmostEqual(n, 200 if (p, n) in longer else 400, delta=0.04 * (200 if (p, n) in longer else 400))
        # The stream starts with the longer period (its first cycle has no rising crossing
        # before it, so the run is not counted).
        first_period, _ = split_runs(runs_of_cycles(a))[0]
        self.assertAlmostEqual(first_period, longer[0][0], delta=0.04 * longer[0][0])

    def check_symbols(self, i, q, windows, decode):
        symbols = []
        for w in np.array_split(np.arange(len(i)), windows):
            symbols.append(decode(np.median(i[w]) - MID, np.median(q[w]) - MID))
        return symbols

    def test_qpsk_from_a_table(self):
        data = [0, 1, 2, 3, 3, 1, 2, 0]
        segments, lines, (a, b) = self.design(":FUNC:MODE MOD;:MOD:TYPE PSK;:PSK:TYPE QPSK", 9000,
                                              [(":PSK:DATA ", data)])

        def angle(i, q):
            return int(round(((math.degrees(math.atan2(q, i)) - 45) % 360) / 90)) % 4

        self.assertEqual(self.check_symbols(a, b, len(data), angle), data)

    def test_qam_after_a_reset(self):
        segments, lines, (a, b) = self.design("*RST;:FUNC:MODE MOD;:MOD:TYPE QAM", 8100)
        values = sorted(set(np.unique(a)) | set(np.unique(b)))
        self.assertEqual(len(set(np.unique(a))), 4)
        self.assertEqual(len(set(np.unique(b))), 4)
        for axis in (a, b):  # symmetric about MID, up to the truncation of each code
            offsets = sorted(int(c) - MID for c in np.unique(axis))
            self.assertTrue(all(abs(x + y) <= 1 for x, y in zip(offsets, reversed(offsets))), offsets)
        scale = max(abs(v - MID) for v in values)
        grid = [(3 - 2 * k) / (3 * math.sqrt(2)) for k in range(4)]

        def symbol(i, q):
            ii = min(range(4), key=lambda k: abs(grid[k] - i / scale / math.sqrt(2)))
            qq = min(range(4), key=lambda k: abs(grid[k] - q / scale / math.sqrt(2)))
            s = 0
            for k in range(2):  # bit 2k+1 = Q id bit k, bit 2k = I id bit k XOR Q id bit k
                fb, sb = (qq >> k) & 1, (ii >> k) & 1
                s |= fb << (2 * k + 1) | (sb ^ fb) << (2 * k)
            return s

        self.assertEqual(self.check_symbols(a, b, len(lines) or 16, symbol), list(range(16)))

    def test_frequency_hop_from_a_table(self):
        first = le_doubles(1e6, 100e-6, 2e6, 100e-6, 4e6, 100e-6)
        with Traced(self) as t:
            t.inst.write(":FUNC:MODE MOD;:MOD:TYPE FHOP")
            t.inst.write_binary_values(":FHOP:VAR:DATA ", first, datatype="B")
            self.assertEqual(t.query(":SYST:ERR?"), "0, No error")
            t.inst.write_binary_values(":FHOP:VAR:DATA ", le_doubles(1e6, 100e-6, 9999, 100e-6, 4e6, 100e-6),
                                       datatype="B")
            self.assertEqual(t.query(":SYST:ERR?"), "-722, Illegal modulation table")
            # The next design (the mode entered again) is the first table's.
            self.assertEqual(t.query(":FUNC:MODE FIX;:FUNC:MODE MOD;:SYST:ERR?"), "0, No error")
            records, memory = t.read(4000)
        segments, lines = last_design(records)
        groups = split_runs(runs_of_cycles(np.tile(stream(segments, lines, memory, I_HALF), 2)))
        counts = [n for _, n in groups]
        for want in ([100, 200, 400], ):
            found = any(all(abs(counts[k + j] - want[j]) <= 0.04 * want[j] for j in range(3))
                        for k in range(len(counts) - 2))
            self.assertTrue(found, counts)

    def test_failures(self):
        with Traced(self) as t:
            self.assertEqual(t.query(":QAM:DATA?"), "N/A")
            self.assertEqual(t.query(":SYST:ERR?"), "0, No error")
            t.inst.write(":FUNC:MODE MOD")
            self.assertEqual(t.query(":SYST:ERR?"), "0, No error")
            self.assertEqual(t.query(":MOD:TYPE FM;:MOD:CARR 5e6;:FM:FREQ 1e6;:SYST:ERR?"),
                             "-725, modulations settings conflict")
            records, _ = t.read(16)
            log = t.arb.proc.stdout.read()  # arbmain logs to its standard output
        self.assertIn("failed: freq ratio out of range.", log)
        segments, _ = last_design(records)
        self.assertEqual([16 * (e - s + 1) for s, e in segments], [1280])  # only the carrier of the mode's entry


class ModulationDumpTest(unittest.TestCase):
    TYPES = ["OFF", "AM", "FM", "SWE", "CHIR", "FSK", "ASK", "FHOP", "AHOP", "PSK", "QAM"]

    def test_every_type_equals_the_in_process_design(self):
        with tempfile.TemporaryDirectory() as d:
            tool = arbproc.build_path("tests", "e2e", "arb_e2e_modulat_dump")
            out = subprocess.run([tool, d, "0", "0"], capture_output=True, text=True, timeout=300)
            self.assertEqual(out.returncode, 0, out.stderr)
            want = {}
            for name in self.TYPES:
                with open(os.path.join(d, name + ".json")) as f:
                    want[name] = json.load(f)
                want[name]["i"] = np.fromfile(os.path.join(d, name + ".i16"), dtype="<u2")
                if want[name]["iq"]:
                    want[name]["q"] = np.fromfile(os.path.join(d, name + ".q16"), dtype="<u2")
        for name in self.TYPES:
            with self.subTest(name):
                with Traced(self) as t:
                    self.assertEqual(t.query(":FUNC:MODE MOD;:MOD:TYPE %s;:SYST:ERR?" % name), "0, No error")
                    self.check_design(t, want[name])

    def check_design(self, t, w):
        records, memory = t.read(sum(n // 16 + 1 for n in w["segments"]) + 4)
        segments, lines = last_design(records)
        self.assertEqual([16 * (e - s + 1) for s, e in segments], w["segments"])
        if w["sequencer"]:
            self.assertEqual([(segments.index((s, e)), r) for s, e, r in lines], [tuple(r) for r in w["runs"]])
        else:
            self.assertEqual(lines, [])
        i, q = [np.concatenate([codes(memory, s, e, h) for s, e in segments]) for h in (I_HALF, Q_HALF)]
        np.testing.assert_array_equal(i, w["i"])
        np.testing.assert_array_equal(q, w["q"] if w["iq"] else w["i"])


if __name__ == "__main__":
    arbproc.main()
