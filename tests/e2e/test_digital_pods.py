"""The digital pods at start-up and after "*RST": arbmain records its register accesses
(ARB_FPGA_TRACE) and hwsim decodes the pods' control trains."""
import re
import subprocess
import unittest

import arbproc

TRAIN = re.compile(r"^\s*\d+\s+data 0x([0-9A-F]{3}) strobe 0x([0-9A-F]{4}) bits\s+(\d+):")
POD = re.compile(r"^\s+pod (\d) (delay lines|attenuator \d|offset DACs): (.*)$")
WRITE = re.compile(r"^\s*\d+\s+W\s+0x([0-9A-Fa-f]{4})\s+=\s+0x([0-9A-Fa-f]{4})\s*$")

# Attenuator channels of lines 1-4, 6-9 (first attenuator) and 5, 10-14 (second).
FIRST_CHANNELS = [2, 3, 6, 7, 0, 1, 4, 5]
SECOND_CHANNELS = [1, 0, 2, 3, 4, 5]


def decode(trace):
    out = subprocess.run([arbproc.hwsim_path(), "trace", trace, "--trains", "--log"], capture_output=True, text=True,
                         timeout=120)
    if out.returncode != 0:
        raise AssertionError(out.stderr)
    trains, masks = [], {"01A8": [], "01AC": []}
    header = None
    for line in out.stdout.splitlines():
        m = TRAIN.match(line)
        if m:
            header = (m.group(1), m.group(2), int(m.group(3)))
            continue
        m = POD.match(line)
        if m:
            trains.append({"pod": int(m.group(1)), "kind": m.group(2), "text": m.group(3), "data": header[0],
                           "strobe": header[1], "bits": header[2]})
            continue
        m = WRITE.match(line)
        if m and m.group(1).upper() in masks:
            masks[m.group(1).upper()].append(m.group(2).upper())
    return trains, masks


class DigitalPodsTest(unittest.TestCase):
    def check_power_up(self, trains, pod):
        """The trains of one power-up of one pod, in order."""
        data = "180" if pod == 0 else "194"
        strobes = ("0184", "0188", "0190", "018C") if pod == 0 else ("0198", "019C", "01A4", "01A0")
        mine = [t for t in trains if t["pod"] == pod]
        self.assertEqual(len(mine), 16, mine)
        for t in mine:
            self.assertEqual(t["data"], data)
        delay, first, second, offset = mine[0], mine[1:9], mine[9:15], mine[15]
        self.assertEqual((delay["kind"], delay["strobe"], delay["bits"]), ("delay lines", strobes[0], 141))
        self.assertTrue(delay["text"].startswith("clock 1, codes"), delay["text"])
        for t, ch in zip(first, FIRST_CHANNELS):
            self.assertEqual((t["strobe"], t["bits"], t["text"]), (strobes[1], 16, "code 72, channel %d" % ch))
        for t, ch in zip(second, SECOND_CHANNELS):
            self.assertEqual((t["strobe"], t["bits"], t["text"]), (strobes[2], 16, "code 72, channel %d" % ch))
        self.assertEqual((offset["strobe"], offset["bits"]), (strobes[3], 64))
        self.assertEqual(offset["text"], "frame A command 2 address 15 data 2355, frame B command 2 address 15 data 2355")

    def run_arbmain(self, commands):
        return arbproc.run_traced(self, commands, decode)

    def check_power_ups(self, trains, count):
        """Each pod powered up `count` times, one whole sequence after the other."""
        for pod in (0, 1):
            mine = [t for t in trains if t["pod"] == pod]
            self.assertEqual(len(mine), 16 * count)
            for k in range(count):
                self.check_power_up(mine[16 * k:16 * k + 16], pod)

    # Start-up powers the pods up at the image's initialisation and, with the default
    # power-up mode, once more at the "*RST" sent before the main loop.
    def test_start_up_powers_both_pods_up(self):
        trains, masks = self.run_arbmain([])
        self.check_power_ups(trains, 2)
        self.assertEqual(masks, {"01A8": ["FFFF"] * 2, "01AC": ["FFFF"] * 2})

    def test_reset_powers_them_up_again(self):
        trains, masks = self.run_arbmain(["*RST;*OPC?"])
        self.check_power_ups(trains, 3)
        self.assertEqual(masks, {"01A8": ["FFFF"] * 3, "01AC": ["FFFF"] * 3})


if __name__ == "__main__":
    arbproc.main()
