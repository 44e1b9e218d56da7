"""The digital outputs screen of a running arbmain with the digital option fitted, driven
by panel keys through `hwsim keys` and read back from the LCD picture by the glyph
reader: the output state switched on from the State list reaches the pods; with both
ports the bit editor's 20 makes row 18 current, its Enable cell toggled and applied
reaches the instrument's line 18, and a delay of 2001 ps typed into it leaves the row's
delay as it was; the Sclk field shows its text with the unit whole."""
import subprocess
import tempfile

import arbproc
import lcdpanel
import paneltest

ENTER = 13
RIGHT, LEFT = 18, 16
KNOB_UP = 23
SOFT1, SOFT2, SOFT3 = 32, 33, 34
MARKERS = 136
STATE_LIST = (100, 42, 141, 56)
BIT_COLUMN = (89, 50, 115, 177)
SCLK_FRAME = (162, 27, 311, 57)


def shows_digital_outputs(picture):
    return lcdpanel.text_at(picture, "Sclk", 169, 27, "6x13B") is not None


class DigitalOutputsScreenTest(paneltest.PanelTest):
    def arbmain(self):
        """arbmain on a root whose EEPROM has serial 4711 and the digital option."""
        root = tempfile.TemporaryDirectory(prefix="arbroot_")
        self.addCleanup(root.cleanup)
        subprocess.run([arbproc.hwsim_path(), "eeprom", "--root", root.name, "--serial", "4711",
                        "--digital-option", "1"], check=True, capture_output=True, timeout=60)
        return arbproc.ArbMain(root=root)

    def open_screen(self):
        """MARKERS, then "Digital\\nPattern": the control view."""
        self.keys(MARKERS)
        self.keys(SOFT3)
        return lcdpanel.wait_lcd_showing(self.root, shows_digital_outputs, timeout=30)

    def test_state_switched_on_from_the_panel(self):
        with self.arbmain() as arb:
            self.start(arb)
            self.quiet_key(paneltest.LOCAL)
            self.open_screen()
            self.keys(ENTER)
            self.keys(KNOB_UP)
            pic = self.keys(ENTER)
            title = lcdpanel.text_at(pic, "State", 92, 27, "6x13B")
            self.assertIsNotNone(title, "no frame title State at (92, 27)")
            found = lcdpanel.find_text(pic, "ON", "6x13B", STATE_LIST)
            self.assertEqual(len(found), 1, "no ON in the State list at (100, 42)")
            (state,) = self.scpi(arb, ":DIG:STAT?")
            self.assertEqual(state, "ON")

    def test_bit_twenty_enabled_and_applied_with_both_ports(self):
        with self.arbmain() as arb:
            self.start(arb)
            before, present = self.scpi(arb, ":DIG:PORT BOTH", ":TABL:LINE:READ 8,18?", ":DIG:PORT:PRES?")
            self.assertEqual(present, "1")
            self.local()
            self.open_screen()
            self.keys(SOFT2)  # "View\nTable"
            self.keys(SOFT2)  # "Edit\nBit"
            self.keys(*b"20")
            self.quiet_key(ENTER)
            pic = self.keys(ENTER)
            self.assertNotEqual(lcdpanel.find_text(pic, "20", "6x9", BIT_COLUMN), [], "row 18 (bit 20) not shown")
            # The Enable cell of row 18: three cells right, Enter, a knob step, Enter.
            for _ in range(3):
                self.keys(RIGHT)
            self.keys(ENTER)
            self.keys(KNOB_UP)
            self.keys(ENTER)
            # 2001 ps into the delay cell of the same row: refused, the row keeps its delay.
            self.keys(LEFT)
            self.keys(ENTER)
            self.keys(*b"2001")
            self.quiet_key(ENTER)
            self.quiet_key(ENTER)
            self.quiet_key(SOFT1)  # "Apply\nChanges"
            (after,) = self.scpi(arb, ":TABL:LINE:READ 8,18?")
            delay_before, *_, state_before = before.split(",")
            delay_after, *_, state_after = after.split(",")
            self.assertNotEqual(state_after, state_before, (before, after))
            self.assertEqual(delay_after, delay_before, (before, after))


    def test_the_sample_clock_field_shows_its_unit_whole(self):
        with self.arbmain() as arb:
            self.start(arb)
            pic = self.open_screen()
            found = lcdpanel.find_text(pic, "000,00GSa/s", "6x13B", SCLK_FRAME)
            self.assertEqual(len(found), 1, "the Sclk field does not end in 000,00GSa/s")

if __name__ == "__main__":
    arbproc.main()
