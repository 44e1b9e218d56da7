"""The pattern editor of a running arbmain with the digital option, opened from the marker
screen's "Pattern\\nData" key through `hwsim keys` and read back from the LCD picture by
the glyph reader: "Go To\\nPattern" moves the instrument's digital read offset; with
digital data written over SCPI the editor shows the chunk's first word as bits and in
hexadecimal, widens its view 16 -> 32 -> 64 points with Right and reads the next chunk
past point 63; "Go To\\nPattern" on a point off the memory's 16-point rows shows that point
without a notice."""
import base64
import subprocess
import tempfile
import time

import arbproc
import lcdpanel
import paneltest

CANCEL = 8
ENTER = 13
RIGHT = 18
SOFT3, SOFT4 = 34, 35
MARKERS = 136
HEADER_FONT = "6x13B"
TITLE_AREA = (0, 0, 241, 19)  # where the header's notices stand


def digital_root():
    root = tempfile.TemporaryDirectory(prefix="arbroot_")
    subprocess.run([arbproc.hwsim_path(), "eeprom", "--root", root.name, "--serial", "4711", "--digital-option", "1"],
                   check=True, capture_output=True, timeout=60)
    return root


class PatternEditorScreenTest(paneltest.PanelTest):
    def open_editor(self):
        """MARKERS, "Pattern\nData": without a segment the notice stands on the header for
        its 2 s first, then the editor opens."""
        self.quiet_key(CANCEL)
        self.keys(MARKERS, SOFT4)
        return lcdpanel.wait_lcd_showing(
            self.root, lambda p: lcdpanel.text_at(p, "Pt:", 164, 3, HEADER_FONT) is not None, timeout=30)

    def burst(self, *codes):
        """Keys written into the key FIFO at once; the picture once it has settled."""
        with open(lcdpanel.lcd_path(self.root), "rb") as f:
            before = f.read()
        lcdpanel.press(self.root, *codes)
        return lcdpanel.wait_lcd_settled(self.root, before, change_timeout=20, quiet=0.6)

    def assert_point(self, pic, point):
        self.assertIsNotNone(lcdpanel.text_at(pic, "Pt: %d" % point, 164, 3, HEADER_FONT), "no 'Pt: %d'" % point)

    def assert_view(self, pic, first, last):
        self.assertIsNotNone(lcdpanel.text_at(pic, str(first), 120, 26), "first point %d" % first)
        text = str(last)
        self.assertIsNotNone(lcdpanel.text_at(pic, text, 319 - 6 * len(text), 26), "last point %d" % last)

    def test_go_to_pattern_moves_the_read_offset(self):
        root = digital_root()
        try:
            with arbproc.ArbMain(root=root) as arb:
                self.start(arb)
                self.open_editor()
                self.keys(SOFT3, *b"1000", ENTER, ENTER)
                # No data at point 1000: the notice stands on the header for its 2 s, then
                # the header shows the new point.
                pic = lcdpanel.wait_lcd_showing(
                    self.root, lambda p: lcdpanel.text_at(p, "Pt: 1000", 164, 3, HEADER_FONT) is not None, timeout=30)
                point = lcdpanel.text_at(pic, "Pt: 1000", 164, 3, HEADER_FONT)
                self.assertIsNotNone(point, "no 'Pt: 1000' in the header strip")
                # Black on the header strip's blue (the palette's nearest entry to 0xFF8020).
                self.assertEqual((point.ink, point.background), (0x000000, 0x2492FF))
                self.assertEqual(self.scpi(arb, ":DIG:OFFS?"), ["1000"])
        finally:
            root.cleanup()

    def shows_notice(self, picture):
        """The red strip of "DATA OUT OF RANGE !!!" over the title."""
        return any(m.background == 0xFF0000 for m in lcdpanel.find_text(picture, "DATA", "6x9", TITLE_AREA))

    def test_go_to_a_point_off_the_memory_rows(self):
        root = digital_root()
        try:
            with arbproc.ArbMain(root=root) as arb:
                self.start(arb)
                rm, inst = arbproc.open_visa(arb.scpi_port, timeout=30000)
                try:
                    inst.write(":TRAC:DEF 1,2048;:TRAC:SEL 1")
                    inst.write_binary_values(":DIG:DATA ", list(range(2048)), datatype="I")
                    self.assertEqual(inst.query("*OPC?").strip(), "1")
                    self.assertEqual(inst.query(":SYST:ERR?").strip(), "0, No error")
                finally:
                    inst.close()
                    rm.close()
                self.local()
                self.assertFalse(self.shows_notice(self.open_editor()))
                with open(lcdpanel.lcd_path(self.root), "rb") as f:
                    last = f.read()
                # Point 100 lies inside the segment, off the rows of 16 points: every picture
                # for 3 s after the keys (a notice would stand 2 s) is free of the notice.
                lcdpanel.press(self.root, SOFT3, *b"100", ENTER, ENTER)
                pictures = []
                start = time.monotonic()
                while time.monotonic() - start < 3.0:
                    with open(lcdpanel.lcd_path(self.root), "rb") as f:
                        data = f.read()
                    if data != last:
                        pictures.append(lcdpanel.decode_png(data))
                        last = data
                    time.sleep(0.003)
                self.assertTrue(pictures, "no picture after the keys")
                for k, pic in enumerate(pictures):
                    self.assertFalse(self.shows_notice(pic), "a notice in picture %d after the keys" % k)
                self.assert_point(pictures[-1], 100)
                self.assert_view(pictures[-1], 100, 115)
                self.assertEqual(self.scpi(arb, ":DIG:OFFS?"), ["100"])
        finally:
            root.cleanup()

    def test_the_chunk_its_view_and_the_next_chunk(self):
        root = digital_root()
        try:
            with arbproc.ArbMain(root=root) as arb:
                self.start(arb)
                rm, inst = arbproc.open_visa(arb.scpi_port, timeout=30000)
                try:
                    inst.write(":TRAC:DEF 1,192;:TRAC:SEL 1")
                    inst.write_binary_values(":DIG:DATA ", [0x89ABCDEF + i for i in range(192)], datatype="I")
                    self.assertEqual(inst.query("*OPC?").strip(), "1")
                    self.assertEqual(inst.query(":SYST:ERR?").strip(), "0, No error")
                    chunk = base64.b64decode(inst.query(":TABL:LINE:READ 7,1?").strip(), validate=True)
                finally:
                    inst.close()
                    rm.close()
                self.assertEqual(len(chunk), 256)
                word = int.from_bytes(chunk[0:4], "little") & 0xFFFF
                self.local()
                pic = self.open_editor()
                self.assert_point(pic, 0)
                self.assertIsNotNone(lcdpanel.text_at(pic, "64", 105, 3, HEADER_FONT), "no count 64")
                self.assert_view(pic, 0, 15)
                self.assertIsNotNone(lcdpanel.text_at(pic, "%04Xh" % word, 85, 26), "no word %04Xh" % word)
                for bit in range(16):
                    text = "1" if word >> bit & 1 else "0"
                    self.assertIsNotNone(lcdpanel.text_at(pic, text, 108, 173 - 9 * bit), "bit %d" % bit)
                # Right on the last point of the view widens it: 32, then 64 points.
                pic = self.burst(*[RIGHT] * 15)
                self.assert_point(pic, 15)
                pic = self.keys(RIGHT)
                self.assert_point(pic, 16)
                self.assert_view(pic, 0, 31)
                self.burst(*[RIGHT] * 15)
                pic = self.keys(RIGHT)
                self.assert_point(pic, 32)
                self.assert_view(pic, 0, 63)
                pic = self.burst(*[RIGHT] * 31)
                self.assert_point(pic, 63)
                # Past point 63: the chunk at 64.
                pic = self.keys(RIGHT)
                self.assert_point(pic, 64)
                self.assert_view(pic, 64, 127)
                self.assertEqual(self.scpi(arb, ":DIG:OFFS?"), ["64"])
        finally:
            root.cleanup()


if __name__ == "__main__":
    arbproc.main()
