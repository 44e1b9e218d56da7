"""An independent reader of the waveform files of a stored setup (numpy): the files of
each segment and channel against the simulated waveform memory that hwsim dumped.

Memory: a segment of L points starts with one lead-in unit, then L / 16 units of 32
words: words 0-15 hold 16 points of the pair's second channel (2 or 4), words 16-31 the
same points of its first channel (1 or 3). Files: "W%05dC%d.WAV", L little-endian 16-bit
words; format "U14" holds 4 x the 12-bit DAC value (the marker bits 12-13 of a memory word
in bits 14-15), "U12" the memory word itself."""
import os
import re

import numpy as np


def units_array(units, first, count):
    """The dumped units first .. first + count - 1 as a (count, 32) array."""
    missing = [u for u in range(first, first + count) if u not in units]
    if missing:
        raise AssertionError("units not dumped: %s" % missing[:5])
    return np.array([units[u] for u in range(first, first + count)], dtype=np.uint16)


def segment_channels(units, start, points):
    """(first channel, second channel) points of a segment starting at unit `start`."""
    data = units_array(units, start + 1, points // 16)
    return data[:, 16:].reshape(-1), data[:, :16].reshape(-1)


def read_words(path):
    return np.fromfile(path, dtype="<u2")


def info_format(cell_dir):
    with open(os.path.join(cell_dir, "INFO.TXT"), "rb") as f:
        text = f.read().decode()
    m = re.search(r"^WAVE_DATA_FORMAT: (\S+)$", text, re.M)
    if not m:
        raise AssertionError("INFO.TXT names no WAVE_DATA_FORMAT:\n" + text)
    return m.group(1)


def expected_file(memory, fmt):
    memory = np.asarray(memory, dtype=np.uint16)
    if fmt == "U14":
        return (memory.astype(np.uint32) << 2).astype(np.uint16)
    if fmt == "U12":
        return memory
    raise AssertionError("unexpected format " + fmt)


def check_segment_files(cell_dir, user_seg, first_chan, memory_first, memory_second):
    """Both files of a segment hold the memory's points in the archive's format; the
    format name."""
    fmt = info_format(cell_dir)
    for chan, memory in ((first_chan, memory_first), (first_chan + 1, memory_second)):
        path = os.path.join(cell_dir, "W%05dC%d.WAV" % (user_seg, chan))
        if not os.path.isfile(path):
            raise AssertionError("missing " + path)
        if os.path.getsize(path) != 2 * len(memory):
            raise AssertionError("%s: %d bytes, expected %d" % (path, os.path.getsize(path), 2 * len(memory)))
        words = read_words(path)
        want = expected_file(memory, fmt)
        bad = np.nonzero(words != want)[0]
        if bad.size:
            i = int(bad[0])
            raise AssertionError("%s: %d words differ, first at %d: %04X, expected %04X (memory %04X)"
                                 % (path, bad.size, i, words[i], want[i], int(memory[i])))
        if fmt == "U14" and np.any((words & 0x3FFF) != (np.asarray(memory, dtype=np.uint32) & 0xFFF) * 4):
            raise AssertionError(path + ": a 14-bit value is not 4 x the DAC value")
    return fmt


def wave_files(cell_dir):
    """The names of the W and D files of a cell, sorted."""
    return sorted(n for n in os.listdir(cell_dir) if re.fullmatch(r"[WD]\d+(C\d)?\.WAV", n, re.I))
