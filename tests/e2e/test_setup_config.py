"""A stored configuration across restarts, through pyvisa: the setup script and the
sequence files of a cell read by an independent checker, the settings and the registers
after a recall in a new process equal to those of the stored one, the power-up setup of
an orderly shutdown, and cells that stay whole when the process is killed during a store."""
import os
import random
import re
import signal
import socket
import tempfile
import time
import unittest

import arbproc
import setupcheck

# A configuration on all four channels through the setting commands, then sequences on
# both parts. {c} is the channel; each group must leave no error.
CHANNEL_SETTINGS = [
    ":SOUR:FREQ:CW {freq}",
    ":SOUR:FUNC:SHAP SQU;:SOUR:SQU:DCYC {dcyc}",
    ":SOUR:SIN:PHAS {phase}",
    ":SOUR:VOLT:LEV:AMPL:DC {ampl};:SOUR:VOLT:LEV:OFFS {offs}",
    ":TRIG:SEQ:LEV {trig};:TRIG:SEQ:SLOP NEG;:TRIG:SEQ:COUN {count}",
    ":INIT:CONT:STAT OFF",
    ":SOUR:MARK:SEL 1;:SOUR:MARK:STAT ON;:SOUR:MARK:DEL {mdel};:SOUR:MARK:POS {mpos};:SOUR:MARK:WIDT 8",
    ":OUTP:SYNC:STAT ON;:OUTP:SYNC:POS:POIN {sync}",
    ":SOUR:FREQ:RAST {rast}",
]
PART_SETTINGS = {1: ":SOUR:ROSC:SOUR EXT;:INST:SKEW 5e-11", 3: ":SOUR:FUNC:MODE SEQ;:INST:SKEW -3e-11"}
COMMON_SETTINGS = [":SYST:POW DEF"]
# Segments of each part that the sequences name, and the sequences: (sequence, steps of
# (segment, repeats, jump)), and the advanced table (sequence, repeats, jump).
SEGMENTS = ":TRAC:DEF 1,192;:TRAC:DEF 2,384;:TRAC:DEF 3,576"
SEQUENCES = {1: [(1, [(1, 100, 0), (2, 2, 1), (3, 1, 0)]), (2, [(2, 5, 0), (1, 7, 0)])],
             3: [(1, [(3, 4, 0)]), (4, [(1, 1, 0), (2, 2, 0), (3, 3, 1)])]}
ADVANCED = {1: [(1, 2, 0), (2, 1, 0)], 3: [(4, 3, 0)]}


def channel_values(c, variant):
    v = variant + c
    return dict(freq="%g" % (1e7 + 1e6 * v), dcyc=20 + v, phase=10 * v, ampl="%g" % (0.1 + 0.05 * v),
                offs="%g" % (0.01 * v), trig="%g" % (0.1 * v), count=v + 1, mdel="%g" % (0.5e-9 * (v % 4)), mpos=32 * v,
                sync=v * 64,
                rast="%g" % (1e9 - 1e7 * v))


def configure(inst, test, variant=0):
    for c in range(1, 5):
        for group in CHANNEL_SETTINGS:
            text = ":INST:SEL %d;" % c + group.format(**channel_values(c, variant))
            inst.inst.write(text)
            test.assertEqual(inst.error().strip(), "0, No error", text)
    for first, sequences in SEQUENCES.items():
        inst.inst.write(":INST:SEL %d;%s" % (first, SEGMENTS))
        for number, steps in sequences:
            inst.inst.write(":SEQ:SEL %d" % number)
            for i, (segment, repeats, jump) in enumerate(steps, 1):
                inst.inst.write(":SEQ:DEF %d,%d,%d,%d" % (i, segment, repeats + variant, jump))
        for i, (sequence, repeats, jump) in enumerate(ADVANCED[first], 1):
            inst.inst.write(":ASEQ:DEF %d,%d,%d,%d" % (i, sequence, repeats, jump))
        test.assertEqual(inst.error().strip(), "0, No error", "sequences of channel %d" % first)
        inst.inst.write(":INST:SEL %d;%s" % (first, PART_SETTINGS[first]))
        test.assertEqual(inst.error().strip(), "0, No error", PART_SETTINGS[first])
    for text in COMMON_SETTINGS:
        inst.inst.write(text)
        test.assertEqual(inst.error().strip(), "0, No error", text)
    inst.inst.write(":INST:SEL 2")


def recall_after_reset(inst, test, cell):
    """"*RST", the recall of the cell without an error, then the segments that the stored
    sequences name defined again on the channel that was active. A configuration recall
    returns the image to its power-up state first, which leaves no user segment (the
    waveform files of a setup are not stored yet): segments defined before it would be
    gone, and a sequence step naming an undefined segment puts no line into the table."""
    inst.inst.write("*RST")
    inst.inst.write(":SYST:REC:CELL %d;:SYST:REC:UPD" % cell)
    test.assertEqual(inst.query("*OPC?").strip(), "1")
    test.assertEqual(inst.error().strip(), "0, No error", inst.arb.output()[-3000:])
    active = inst.query(":INST:SEL?").strip()
    for first in SEQUENCES:
        inst.inst.write(":INST:SEL %d;%s" % (first, SEGMENTS))
    inst.inst.write(":INST:SEL %s" % active)
    test.assertEqual(inst.error().strip(), "0, No error", "segments after the recall")


def read_back(inst, channels, common):
    """Every header of the script queried on its channel, the common ones on the active
    channel, and the sequence steps."""
    answers = {}
    for c, values in channels.items():
        for header in values:
            answers[(c, header)] = inst.query(":INST:SEL %d;%s?" % (c, header)).strip()
    inst.inst.write(":INST:SEL 2")
    for header in common:
        answers[(0, header)] = inst.query(header + "?").strip()
    for first, sequences in SEQUENCES.items():
        for number, steps in sequences:
            for i in range(len(steps) + 2):
                answers[(first, number, i)] = inst.query(":INST:SEL %d;:SEQ:SEL %d;:SEQ:DEF %d?" % (first, number, i))
        for i in range(len(ADVANCED[first]) + 2):
            answers[(first, "advanced", i)] = inst.query(":INST:SEL %d;:ASEQ:DEF %d?" % (first, i))
    inst.inst.write(":INST:SEL 2")
    return answers


EVENT_TRAIN = re.compile(r"^train (0x[0-9A-F]{4}) (.*)$")
MULTI_WORD = re.compile(r"^(.*? words) (\S+) (.*)$")
DDS_WORD = re.compile(r"^(.*? register \d+) data (.*)$")
EVENT_WRITE = re.compile(r"^write (\S+) = 0x([0-9A-F]{4})$")
# Registers that only serve reads: the temperature-sensor select and the EEPROM port.
READ_ONLY = {"0x1064", "0x1068"}
# The sync address (B+0x80, B+0x84) of a part that plays sequences is left out: in a
# sequenced mode the sync output fires on sequence events, and the register keeps the
# address of the last segment the part played in a non-sequenced mode, which is history
# (the stored run computed a waveform before it went into sequence mode, the recall run
# never did).
SEQUENCED_BANKS = {"bank%d" % ((first - 1) // 2) for first, text in PART_SETTINGS.items()
                   if re.search(r":FUNC:MODE A?SEQ", text)}
SYNC_ADDRESS = {"+0x80", "+0x84"}
# Bit 8 of the digital bank's B+0x28 is a table-port mode bit of the external-jump table
# write: the update after a recall writes the sequences' external-jump table of part 0 to
# bank 0 and to the digital bank (its request is among those a recall raises), and later
# steps re-program bank 0 but only bits 9-10 of the digital bank's register; a run that
# never recalled never writes that table.
MASKED_BITS = {"bank2+0x28": 0x0100}
# A part's multi-word train: its first word is the trim-calibration word, value in the
# low byte and selector in bits 8-9; the trains cycle through the selectors.
PART_TRAIN = re.compile(r"^(part\d words)$")


def final_hardware(trace):
    """The last value written to every register, and the last words sent on every serial
    train: per sub-address for the trains that carry one (the first word of a multi-word
    train, the register of a DDS train), else the train's last two transfers (a value and
    its latch)."""
    import subprocess
    out = subprocess.run([arbproc.hwsim_path(), "trace", trace, "--events"], capture_output=True, text=True,
                         timeout=300)
    if out.returncode != 0:
        raise AssertionError(out.stderr)
    registers, trains, others = {}, {}, {}
    for line in out.stdout.splitlines():
        m = EVENT_WRITE.match(line)
        if m:
            name = m.group(1)
            bank, _, offset = name.partition("+")
            if name in READ_ONLY or (bank in SEQUENCED_BANKS and "+" + offset in SYNC_ADDRESS):
                continue
            registers[name] = "%04X" % (int(m.group(2), 16) & ~MASKED_BITS.get(name, 0))
            continue
        m = EVENT_TRAIN.match(line)
        if not m:
            continue
        strobe, rest = m.groups()
        sub = MULTI_WORD.match(rest) or DDS_WORD.match(rest)
        if sub and sub.re is MULTI_WORD and PART_TRAIN.match(sub.group(1)):
            # Which selector the last train carried is history: the last trim value of
            # every selector, and the other words of the last train.
            first = int(sub.group(2), 16)
            trains[(strobe, "%s trim selector %d" % (sub.group(1), (first >> 8) & 3))] = "%02X" % (first & 0xFF)
            trains[(strobe, sub.group(1) + " after the trim word")] = sub.group(3)
        elif sub:
            key = (strobe, sub.group(1) + (" " + sub.group(2) if sub.re is MULTI_WORD else ""))
            trains[key] = sub.groups()[-1]
        else:
            others.setdefault(strobe, []).append(rest)
    for strobe, transfers in others.items():
        trains[(strobe, "last")] = " | ".join(transfers[-2:])
    return registers, trains


def read(path):
    with open(path, "rb") as f:
        return f.read().decode()


def cell_dir(root, cell):
    return os.path.join(root, "media", "storage", "BACKUP", "SETUP%d" % cell)


def check_cell(test, root, cell):
    """The cell as the checker reads it: (channels, common, active, seq of part 0, of part 1)."""
    d = cell_dir(root, cell)
    info = read(os.path.join(d, "INFO.TXT"))
    test.assertIn("\nDATA_TYPE: ", info)
    channels, common, active = setupcheck.read_setup_script(read(os.path.join(d, "SETUP.TXT")))
    seqs = [setupcheck.read_seq_file(read(os.path.join(d, "SEQ%d.TXT" % (p + 1))), p) for p in (0, 1)]
    return channels, common, active, seqs[0], seqs[1]


def start(root, trace=None):
    inst = arbproc.VisaInstrument(root=root, timeout=60000)
    if trace is not None:
        inst.arb.env = {**os.environ, "ARB_FPGA_TRACE": trace}
    inst.__enter__()
    inst.arb.drain()
    inst.query("*OPC?")
    return inst


class SetupConfigTest(unittest.TestCase):
    def test_round_trip_across_a_restart(self):
        root = tempfile.TemporaryDirectory(prefix="arbroot_")
        self.addCleanup(root.cleanup)
        first_trace = os.path.join(root.name, "first.bin")
        second_trace = os.path.join(root.name, "second.bin")
        inst = start(root, first_trace)
        try:
            configure(inst, self)
            inst.inst.write(":SYST:STOR:CELL 3;:SYST:STOR:CONF SET;:SYST:STOR:UPD")
            self.assertEqual(inst.query("*OPC?").strip(), "1")
            self.assertEqual(inst.error().strip(), "0, No error", inst.arb.output()[-3000:])
            channels, common, active, seq1, seq2 = check_cell(self, root.name, 3)
            self.assertEqual(active, 2)
            before = read_back(inst, channels, common)
            self.assertEqual(inst.arb.stop(), 0)
        finally:
            inst.__exit__(None, None, None)

        # What the checker found is what was set.
        self.assertEqual(channels[3][":SOUR:FREQ:CW"], channels[4][":SOUR:FREQ:CW"])
        self.assertEqual(float(channels[1][":SOUR:SQU:DCYC"]), 21)
        self.assertEqual(common[":SYST:POW"], "DEF")
        # The skew belongs to the part: each channel's section holds its own part's.
        self.assertEqual([float(channels[c][":INST:SKEW"]) for c in range(1, 5)], [5e-11, 5e-11, -3e-11, -3e-11])
        for (sequences, params, advanced, _), first in ((seq1, 1), (seq2, 3)):
            self.assertEqual(sequences, {n: steps for n, steps in SEQUENCES[first]})
            self.assertEqual(advanced, ADVANCED[first])
            self.assertIn(":SOUR:SEQ:SEL", params)

        inst = start(root, second_trace)
        try:
            recall_after_reset(inst, self, 3)
            after = read_back(inst, channels, common)
            self.assertEqual(inst.arb.stop(), 0)
        finally:
            inst.__exit__(None, None, None)
        differ = {k: (before[k], after.get(k)) for k in before if before[k] != after.get(k)}
        self.assertEqual(differ, {})

        # The hardware after the recall is the hardware of the stored run.
        registers1, trains1 = final_hardware(first_trace)
        registers2, trains2 = final_hardware(second_trace)
        self.assertEqual({k: (v, registers2.get(k)) for k, v in registers1.items() if registers2.get(k) != v}, {})
        self.assertEqual({k: (v, trains2.get(k)) for k, v in trains1.items() if trains2.get(k) != v}, {})

    def test_power_cycle(self):
        root = tempfile.TemporaryDirectory(prefix="arbroot_")
        self.addCleanup(root.cleanup)
        setup0 = cell_dir(root.name, 0)
        inst = start(root)
        try:
            inst.inst.write(":INST:SEL 3;:SOUR:FREQ:CW 3.5e7;:INST:SEL 1;:SYST:POW SET")
            self.assertEqual(inst.error().strip(), "0, No error")
            self.assertEqual(inst.arb.stop(signal.SIGUSR1, timeout=300), 0)
        finally:
            inst.__exit__(None, None, None)
        info = read(os.path.join(setup0, "INFO.TXT"))
        self.assertIn("\nDATA_TYPE: All\n", info)
        self.assertIn("\nWAVE_DATA_FORMAT: U12\n", info)
        setupcheck.read_setup_script(read(os.path.join(setup0, "SETUP.TXT")))

        inst = start(root)
        try:
            # The stored settings, no "*RST" after the power-up recall.
            self.assertEqual(inst.query(":SYST:POW?").strip(), "SET")
            self.assertEqual(float(inst.query(":INST:SEL 3;:SOUR:FREQ:CW?")), 3.5e7)
            self.assertEqual(float(inst.query(":INST:SEL 1;:SOUR:FREQ:CW?")), 1e7)
            self.assertFalse(os.path.exists(setup0))
            self.assertEqual(inst.query(":SYST:POW DEF;:SYST:POW?").strip(), "DEF")
            self.assertEqual(inst.arb.stop(signal.SIGUSR1, timeout=300), 0)
        finally:
            inst.__exit__(None, None, None)
        self.assertFalse(os.path.exists(setup0))

    def test_cell_whole_after_a_kill_during_a_store(self):
        root = tempfile.TemporaryDirectory(prefix="arbroot_")
        self.addCleanup(root.cleanup)
        inst = start(root)
        try:
            configure(inst, self, variant=0)
            inst.inst.write(":SYST:STOR:CELL 5;:SYST:STOR:CONF SET")
            started = time.monotonic()
            inst.inst.write(":SYST:STOR:UPD")
            self.assertEqual(inst.query("*OPC?").strip(), "1")
            duration = time.monotonic() - started
            self.assertEqual(inst.error().strip(), "0, No error")
            self.assertEqual(inst.arb.stop(), 0)
        finally:
            inst.__exit__(None, None, None)
        a = check_cell(self, root.name, 5)
        freq_a = a[0][1][":SOUR:FREQ:CW"]

        rnd = random.Random(5)
        outcomes = {"A": 0, "B": 0}
        # 100 kills take minutes under the sanitizers: CI runs fewer, ARB_SETUP_KILLS=100 all.
        kills = int(os.environ.get("ARB_SETUP_KILLS", "20"))
        for n in range(kills):
            arb = arbproc.ArbMain(root=root)
            with arb:
                arb.wait_started()
                arb.drain()
                with arb.connect(arb.scpi_port, timeout=60) as s:
                    s.sendall(b":INST:SEL 1;:SOUR:FREQ:CW 2.5e7;:SYST:STOR:CELL 5;:SYST:STOR:CONF SET;*OPC?\n")
                    self.assertEqual(arbproc.recv_until(s, b"\n", 60), b"1\n")
                    s.sendall(b":SYST:STOR:UPD\n")
                    if n == kills - 1 and outcomes["B"] == 0:
                        # The store was timed on a quieter machine and every kill so far
                        # came before its end: the last comes after it, and its setup stays.
                        s.sendall(b"*OPC?\n")
                        self.assertEqual(arbproc.recv_until(s, b"\n", 300), b"1\n")
                    else:
                        time.sleep(rnd.uniform(0, duration))
                    arb.proc.send_signal(signal.SIGKILL)
                    arb.proc.wait(30)
            channels = check_cell(self, root.name, 5)[0]
            outcome = "A" if channels[1][":SOUR:FREQ:CW"] == freq_a else "B"
            outcomes[outcome] += 1
            if outcome == "B":
                self.assertEqual(float(channels[1][":SOUR:FREQ:CW"]), 2.5e7)
        self.assertEqual(sum(outcomes.values()), kills)

        # The last cell recalled gives its answers exactly.
        inst = start(root)
        try:
            recall_after_reset(inst, self, 5)
            final = check_cell(self, root.name, 5)
            self.assertEqual(inst.query(":INST:SEL 1;:SOUR:FREQ:CW?").strip(), final[0][1][":SOUR:FREQ:CW"])
            self.assertEqual(inst.query(":INST:SEL 2;:SOUR:SQU:DCYC?").strip(), final[0][2][":SOUR:SQU:DCYC"])
            # A's sequences, or none (B defines no sequence).
            steps = final[3][0].get(1, [])
            self.assertEqual(inst.query(":INST:SEL 1;:SEQ:SEL 1;:SEQ:DEF 1?").strip(),
                             "1,%d,%d,%d" % steps[0] if steps else "N/A")
        finally:
            inst.__exit__(None, None, None)
        self.assertGreater(outcomes["B"], 0)


if __name__ == "__main__":
    arbproc.main()
