"""The waveform memory in a stored setup, through pyvisa: user segments downloaded with
":TRAC:DATA" blocks, stored into a cell, read by an independent checker (numpy) against
the memory that hwsim dumps from the FPGA trace, and rebuilt by a recall in a new process;
the power-up setup of an orderly shutdown; a cell that stays whole when the process is
killed during a store; a store that fails and leaves the cell as it was."""
import os
import random
import signal
import sys
import tempfile
import time
import unittest

import arbproc
import setupcheck
import wavecheck
from test_setup_config import cell_dir, start

FIRST_UNIT = 2061  # the user area's first unit: segments follow in the order they are defined
# (channel, user segment, points)
SEGMENTS = [(1, 1, 1024), (1, 2, 4096), (1, 3, 192), (3, 1, 2048)]


def remote_words(rng, n):
    """12-bit codes shifted left by two with random marker bits 14 and 15; the codes."""
    codes = [rng.randrange(4096) for _ in range(n)]
    return [(c << 2) | (rng.randrange(4) << 14) for c in codes], codes


def unit_ranges(segments):
    """(bank, first unit, units) of each segment, in the order given."""
    nxt = {0: FIRST_UNIT, 1: FIRST_UNIT}
    out = []
    for chan, _, points in segments:
        bank = (chan - 1) // 2
        out.append((bank, nxt[bank], points // 16 + 1))
        nxt[bank] += points // 16 + 1
    return out


def download(test, inst, segments, rng):
    """Defines and fills the segments; the codes sent per segment."""
    codes = {}
    for chan, seg, points in segments:
        words, c = remote_words(rng, points)
        inst.inst.write(":INST:SEL %d;:TRAC:DEF %d,%d;:TRAC:SEL %d" % (chan, seg, points, seg))
        inst.inst.write_binary_values(":TRAC:DATA ", words, datatype="H")
        test.assertEqual(inst.query("*OPC?").strip(), "1")
        test.assertEqual(inst.error().strip(), "0, No error", (chan, seg))
        codes[(chan, seg)] = c
    return codes


def lengths(inst, segments):
    return {(c, s): inst.query(":INST:SEL %d;:TRAC:DEF %d?" % (c, s)).strip() for c, s, _ in segments}


def store(test, inst, cell, kind="ALL"):
    inst.inst.write(":SYST:STOR:CELL %d;:SYST:STOR:CONF %s;:SYST:STOR:UPD" % (cell, kind))
    test.assertEqual(inst.query("*OPC?").strip(), "1")


def dump(trace, segments):
    units, _ = arbproc.read_memory(trace, unit_ranges(segments))
    return units


def snapshot(directory):
    out = {}
    for name in sorted(os.listdir(directory)):
        with open(os.path.join(directory, name), "rb") as f:
            out[name] = f.read()
    return out


class SetupWavesTest(unittest.TestCase):
    def check_files(self, directory, segments, units, fmt):
        for (chan, seg, points), (bank, first, _) in zip(segments, unit_ranges(segments)):
            mem_first, mem_second = wavecheck.segment_channels(units[bank], first, points)
            self.assertEqual(wavecheck.check_segment_files(directory, seg, chan, mem_first, mem_second), fmt)
        self.assertEqual(wavecheck.wave_files(directory),
                         sorted("W%05dC%d.WAV" % (s, c + k) for c, s, _ in segments for k in (0, 1)))

    def same_memory(self, before, after, segments):
        for bank, first, count in unit_ranges(segments):
            for u in range(first, first + count):
                self.assertEqual(before[bank][u], after[bank][u], "bank %d unit %d" % (bank, u))

    def test_round_trip_across_a_restart(self):
        root = tempfile.TemporaryDirectory(prefix="arbroot_")
        self.addCleanup(root.cleanup)
        traces = [os.path.join(root.name, "first.bin"), os.path.join(root.name, "second.bin")]
        inst = start(root, traces[0])
        try:
            codes = download(self, inst, SEGMENTS, random.Random(75))
            store(self, inst, 2)
            self.assertEqual(inst.error().strip(), "0, No error", inst.arb.output()[-3000:])
            before_lengths = lengths(inst, SEGMENTS)
            self.assertEqual(inst.arb.stop(), 0)
        finally:
            inst.__exit__(None, None, None)
        self.assertEqual(before_lengths[(1, 2)], "2  4096")
        units = dump(traces[0], SEGMENTS)
        cell = cell_dir(root.name, 2)
        self.check_files(cell, SEGMENTS, units, "U14")
        # The channel's file holds exactly what was sent to the channel.
        for (chan, seg), c in codes.items():
            words = wavecheck.read_words(os.path.join(cell, "W%05dC%d.WAV" % (seg, chan)))
            self.assertEqual([w >> 2 for w in (words & 0x3FFF).tolist()], c, (chan, seg))

        inst = start(root, traces[1])
        try:
            inst.inst.write("*RST")
            inst.inst.write(":SYST:REC:CELL 2;:SYST:REC:UPD")
            self.assertEqual(inst.query("*OPC?").strip(), "1")
            self.assertEqual(inst.error().strip(), "0, No error", inst.arb.output()[-3000:])
            self.assertEqual(lengths(inst, SEGMENTS), before_lengths)
            self.assertEqual(inst.arb.stop(), 0)
        finally:
            inst.__exit__(None, None, None)
        self.same_memory(units, dump(traces[1], SEGMENTS), SEGMENTS)

    def test_power_cycle(self):
        root = tempfile.TemporaryDirectory(prefix="arbroot_")
        self.addCleanup(root.cleanup)
        traces = [os.path.join(root.name, "first.bin"), os.path.join(root.name, "second.bin")]
        segments = [(1, 1, 1024), (3, 1, 192)]
        setup0 = cell_dir(root.name, 0)
        inst = start(root, traces[0])
        try:
            download(self, inst, segments, random.Random(0))
            inst.inst.write(":SYST:POW SET")
            self.assertEqual(inst.error().strip(), "0, No error")
            self.assertEqual(inst.arb.stop(signal.SIGUSR1, timeout=300), 0)
        finally:
            inst.__exit__(None, None, None)
        units = dump(traces[0], segments)
        self.check_files(setup0, segments, units, "U12")

        inst = start(root, traces[1])
        try:
            self.assertEqual(lengths(inst, segments), {(1, 1): "1  1024", (3, 1): "1  192"})
            self.assertFalse(os.path.exists(setup0))
            self.assertEqual(inst.query(":SYST:POW DEF;:SYST:POW?").strip(), "DEF")
            self.assertEqual(inst.arb.stop(), 0)
        finally:
            inst.__exit__(None, None, None)
        self.same_memory(units, dump(traces[1], segments), segments)

    def test_store_of_a_segment_not_a_multiple_of_16_fails_and_keeps_the_cell(self):
        root = tempfile.TemporaryDirectory(prefix="arbroot_")
        self.addCleanup(root.cleanup)
        inst = start(root)
        try:
            download(self, inst, [(1, 1, 192)], random.Random(1))
            store(self, inst, 2)
            self.assertEqual(inst.error().strip(), "0, No error")
            kept = snapshot(cell_dir(root.name, 2))
            inst.inst.write(":INST:SEL 3;:TRAC:DEF 1,200;*CLS")
            store(self, inst, 2)
            self.assertEqual(inst.error().strip(), "-892, assertion failed")
            self.assertEqual(snapshot(cell_dir(root.name, 2)), kept)
            self.assertEqual(inst.arb.stop(), 0)
        finally:
            inst.__exit__(None, None, None)

    def test_cell_whole_after_a_kill_during_a_store(self):
        root = tempfile.TemporaryDirectory(prefix="arbroot_")
        self.addCleanup(root.cleanup)
        big = [(1, 1, 4000000)]
        small = [(1, 1, 2048)]
        inst = start(root)
        try:
            download(self, inst, big, random.Random(2))
            store(self, inst, 2)
            self.assertEqual(inst.error().strip(), "0, No error")
            self.assertEqual(inst.arb.stop(), 0)
        finally:
            inst.__exit__(None, None, None)
        sizes = {"A": 8000000, "B": 4096}

        def whole():
            d = cell_dir(root.name, 2)
            files = wavecheck.wave_files(d)
            self.assertEqual(files, ["W00001C1.WAV", "W00001C2.WAV"])
            got = {os.path.getsize(os.path.join(d, f)) for f in files}
            self.assertEqual(len(got), 1, got)
            outcome = [k for k, v in sizes.items() if v in got]
            self.assertEqual(len(outcome), 1, got)
            self.assertEqual(wavecheck.info_format(d), "U14")
            with open(os.path.join(d, "SETUP.TXT"), "rb") as f:
                setupcheck.read_setup_script(f.read().decode())
            return outcome[0]

        self.assertEqual(whole(), "A")
        # One store of B, timed.
        words, _ = remote_words(random.Random(3), small[0][2])
        payload = b"".join(w.to_bytes(2, "little") for w in words)
        block = b"#%d%d" % (len(str(len(payload))), len(payload)) + payload

        def store_b(s, kill_after=None):
            s.sendall(b":INST:SEL 1;:TRAC:DEF 1,2048;:TRAC:SEL 1;:TRAC:DATA " + block + b"\n")
            s.sendall(b":SYST:STOR:CELL 2;:SYST:STOR:CONF ALL;*OPC?\n")
            self.assertEqual(arbproc.recv_until(s, b"\n", 120), b"1\n")
            started = time.monotonic()
            if kill_after is None:
                s.sendall(b":SYST:STOR:UPD;*OPC?\n")
                self.assertEqual(arbproc.recv_until(s, b"\n", 300), b"1\n")
                return time.monotonic() - started
            s.sendall(b":SYST:STOR:UPD\n")
            time.sleep(kill_after)
            return None

        backup_a = snapshot(cell_dir(root.name, 2))
        arb = arbproc.ArbMain(root=root)
        with arb:
            arb.wait_started()
            arb.drain()
            with arb.connect(arb.scpi_port, timeout=120) as s:
                duration = store_b(s)
            self.assertEqual(arb.stop(), 0)
        self.assertEqual(whole(), "B")

        def back_to_a():
            d = cell_dir(root.name, 2)
            for name in os.listdir(d):
                os.remove(os.path.join(d, name))
            for name, data in backup_a.items():
                with open(os.path.join(d, name), "wb") as f:
                    f.write(data)

        rnd = random.Random(75)
        outcomes = {"A": 0, "B": 0}
        # 100 kills take minutes under the sanitizers: CI runs fewer, ARB_WAVE_KILLS=100 all.
        kills = int(os.environ.get("ARB_WAVE_KILLS", "20"))
        for _ in range(kills):
            back_to_a()
            arb = arbproc.ArbMain(root=root)
            with arb:
                arb.wait_started()
                arb.drain()
                with arb.connect(arb.scpi_port, timeout=120) as s:
                    store_b(s, kill_after=rnd.uniform(0, duration))
                    arb.proc.send_signal(signal.SIGKILL)
                    arb.proc.wait(30)
            outcomes[whole()] += 1
        self.assertEqual(sum(outcomes.values()), kills)
        # Kills before the cell changes leave A; which of them come after it is chance.
        self.assertGreater(outcomes["A"], 0, outcomes)
        print("\nkills: %(A)d left A, %(B)d left B" % outcomes, file=sys.stderr)


if __name__ == "__main__":
    arbproc.main()
