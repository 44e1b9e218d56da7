"""Waveform and digital-data blocks over the SCPI socket from real clients (pyvisa-py,
lxi-tools, plain sockets): arbmain records its register accesses (ARB_FPGA_TRACE) and
hwsim shows where the blocks landed in the simulated memory after it stopped."""
import os
import random
import struct
import subprocess
import time
import unittest

import arbproc

SEGMENT_1 = 2061  # lead-in unit of user segment 1 (192 points: 13 units)
SEGMENT_2 = 2074


def remote_words(rng, n=192):
    """12-bit codes shifted left by two with random bits 0-1 and 14-15; the codes."""
    codes = [rng.randrange(4096) for _ in range(n)]
    return [(c << 2) | rng.randrange(4) | (rng.randrange(4) << 14) for c in codes], codes


class Traced:
    """arbmain with its FPGA trace; `seed_digital` fits the digital-data option."""

    def __init__(self, test, seed_digital=None):
        self.test = test
        self.arb = arbproc.ArbMain()
        self.trace = os.path.join(self.arb.root.name, "trace.bin")
        self.arb.env = {**os.environ, "ARB_FPGA_TRACE": self.trace}
        if seed_digital is not None:
            subprocess.run([arbproc.hwsim_path(), "eeprom", "--root", self.arb.root.name, "--serial", "1234",
                            "--digital-option", seed_digital], check=True, capture_output=True, timeout=60)

    def __enter__(self):
        self.arb.__enter__()
        self.arb.wait_started()
        return self

    def __exit__(self, *exc):
        self.arb.__exit__(*exc)

    @property
    def port(self):
        return self.arb.scpi_port

    def connect(self):
        return self.arb.connect(self.port, timeout=30)

    def wait_logged(self, text):
        """Waits until arbmain has logged a line that holds `text`."""
        return self.arb.wait_line(lambda line: text in line)

    def query(self, sock, text):
        sock.sendall((text + "\n").encode())
        return arbproc.recv_until(sock, b"\n", 30).decode().rstrip("\n")

    def stop_and_read(self, dumps):
        self.test.assertEqual(self.arb.stop(), 0)
        return arbproc.read_memory(self.trace, dumps)


class WaveDownloadTest(unittest.TestCase):
    def check_segment(self, units, bursts, first, codes):
        """A DUPLICATE download of 192 codes: the lead-in of the first code, the codes in
        both halves of each unit, the unit after the segment untouched."""
        self.assertEqual(units[first], [codes[0]] * 32)
        for k in range(12):
            part = codes[16 * k:16 * k + 16]
            self.assertEqual(units[first + 1 + k], part + part, "unit %d" % (first + 1 + k))
        mine = [b for b in bursts if b[0] == first]
        self.assertTrue(mine, bursts)
        self.assertEqual(mine[-1][3], 6, mine)

    def test_pyvisa_binary_values_land_in_the_selected_segment(self):
        import pyvisa
        rng = random.Random(39)
        words, codes = remote_words(rng)
        with Traced(self) as arb:
            rm = pyvisa.ResourceManager("@py")
            inst = rm.open_resource("TCPIP0::127.0.0.1::%d::SOCKET" % arb.port, read_termination="\n",
                                    write_termination="\n", timeout=30000)
            try:
                inst.write("*CLS")
                inst.write(":TRAC:DEF 1,192;:TRAC:SEL 1")
                inst.write_binary_values(":TRAC:DATA ", words, datatype="H")
                self.assertEqual(inst.query("*OPC?"), "1")
                self.assertEqual(inst.query(":SYST:ERR?"), "0, No error")
                self.assertEqual(inst.query(":TRAC:DEF 1?"), "1  192")
            finally:
                inst.close()
                rm.close()
            units, bursts = arb.stop_and_read([(0, SEGMENT_1, 14)])
        self.check_segment(units[0], bursts[0], SEGMENT_1, codes)
        self.assertEqual(units[0][SEGMENT_1 + 13], [0] * 32)

    def test_lxi_raw_block_of_printable_bytes(self):
        rng = random.Random(42)
        payload = "".join(chr(rng.randrange(0x21, 0x7F)) for _ in range(384))
        raw = payload.encode()
        codes = [((raw[2 * i] | (raw[2 * i + 1] << 8)) >> 2) & 0xFFF for i in range(192)]
        with Traced(self) as arb:
            def lxi(command):
                out = subprocess.run(["lxi", "scpi", "-r", "-a", "127.0.0.1", "-p", str(arb.port), "-t", "20",
                                      command], capture_output=True, text=True, timeout=60)
                return out.stdout.strip()
            lxi(":TRAC:DEF 1,192")  # segment 2 comes after it in memory
            lxi(":TRAC:DEF 2,192;:TRAC:SEL 2;:TRAC:DATA #3384" + payload)
            self.assertEqual(lxi(":TRAC:DEF 2?"), "2  192")
            with arb.connect() as s:
                self.assertEqual(arb.query(s, ":SYST:ERR?"), "0, No error")
            units, bursts = arb.stop_and_read([(0, SEGMENT_2, 13)])
        self.check_segment(units[0], bursts[0], SEGMENT_2, codes)

    def test_client_leaving_mid_block_leaves_nothing_behind(self):
        rng = random.Random(7)
        first, _ = remote_words(rng)
        words, codes = remote_words(rng)
        with Traced(self) as arb:
            with arb.connect() as s:
                s.sendall(b"*CLS\n:TRAC:DATA #3384" + struct.pack("<192H", *first)[:150])
                time.sleep(0.2)
            # The instrument serves its sessions in turns: the block of a client that has
            # left may still wait for its turn when the next client comes. The next client
            # starts once the instrument has given the block up.
            arb.wait_logged("download abandoned after")
            with arb.connect() as s:
                self.assertEqual(arb.query(s, ":SYST:ERR?"), "0, No error")
                s.sendall(b":TRAC:DATA #3384" + struct.pack("<192H", *words) + b"\n")
                self.assertEqual(arb.query(s, "*OPC?"), "1")
                self.assertEqual(arb.query(s, ":SYST:ERR?"), "0, No error")
            units, bursts = arb.stop_and_read([(0, SEGMENT_1, 13)])
        downloads = [b for b in bursts[0] if b[0] == SEGMENT_1]
        self.assertEqual(len(downloads), 2, bursts[0])
        self.assertEqual([b[3] for b in downloads], [6, 6])  # the abandoned one closed too
        self.assertLess(downloads[0][2], downloads[1][2])
        self.check_segment(units[0], bursts[0], SEGMENT_1, codes)

    def test_digital_data_needs_the_option(self):
        rng = random.Random(53)
        pairs = [rng.randrange(1 << 32) for _ in range(192)]
        halves = []
        for p in pairs:
            halves += [p & 0xFFFF, p >> 16]
        block = struct.pack("<192I", *pairs)
        for option in ("1", "0"):
            with self.subTest(option=option):
                with Traced(self, seed_digital=option) as arb:
                    with arb.connect() as s:
                        s.sendall(b"*CLS\n:DIG:DATA #3768" + block + b"\n")
                        self.assertEqual(arb.query(s, "*OPC?"), "1")
                        error = arb.query(s, ":SYST:ERR?")
                    units, bursts = arb.stop_and_read([(2, SEGMENT_1, 25)])
                if option == "1":
                    self.assertEqual(error, "0, No error")
                    self.assertEqual(units[2][SEGMENT_1], [halves[0], halves[1]] * 8)
                    got = sum((units[2][SEGMENT_1 + 1 + k] for k in range(24)), [])
                    self.assertEqual(got, halves)
                    self.assertTrue(bursts[2] and all(b[3] == 6 for b in bursts[2]), bursts[2])
                else:
                    self.assertEqual(error, "-891, not implemented")
                    self.assertEqual(bursts[2], [])


if __name__ == "__main__":
    arbproc.main()
