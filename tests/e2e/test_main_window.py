"""The main window of arbmain's front panel from the outside: the LCD picture "/sim/lcd.png"
after start-up, keys through "/sim/keys" that select the channel and switch its output, the
remote lockout while a VISA session is open (LOCAL ends it, the next message brings it
back, the end of the session ends it again), and the orderly shutdown that follows; the
status bar after a session and after the SYNC key."""
import signal
import unittest

import arbproc
import lcdpanel
import paneltest

CHANNEL_BOX = [(x, y) for y in range(0, 20) for x in range(276, 320)]


def channel_box(picture):
    return [picture.index(x, y) for x, y in CHANNEL_BOX]


def shows_main_window(picture):
    return picture.index(200, 10) == 239 and picture.index(100, 186) == 196


def shows_lockout(picture):
    return picture.index(20, 60) == 132 and picture.index(150, 84) == 5


class MainWindowTest(unittest.TestCase):
    def test_keys_lockout_and_shutdown(self):
        with arbproc.ArbMain() as arb:
            arb.drain()
            root = arb.root.name
            # The first picture before any session: a session locks the panel.
            start = lcdpanel.wait_lcd_showing(root, shows_main_window, timeout=120)
            self.assertEqual(start.index(200, 10), 239)  # the header right of the title path
            for y in (19, 20, 186):
                self.assertEqual(start.index(100, y), 196, y)
            self.assertTrue({0, 135} <= set(channel_box(start)), set(channel_box(start)))
            self.assertEqual(start.index(10, 195), 196)  # the status bar: title strip, body, fill
            self.assertEqual(start.index(40, 220), 132)
            self.assertEqual(start.index(1, 200), 239)
            box1 = channel_box(start)

            lcdpanel.press(root, ord("3"), ord("M"))
            box3 = channel_box(lcdpanel.wait_lcd_showing(root, lambda p: channel_box(p) != box1))

            rm, inst = arbproc.open_visa(arb.scpi_port)
            try:
                lcdpanel.wait_lcd_showing(root, shows_lockout)
                self.assertEqual(inst.query(":INST:SEL?"), "3")
                self.assertEqual(inst.query(":OUTP?"), "ON")
                lcdpanel.press(root, ord("4"))  # dropped while locked
                self.assertEqual(inst.query(":INST:SEL?"), "3")
                lcdpanel.press(root, 8)  # LOCAL
                lcdpanel.wait_lcd_showing(root, lambda p: not shows_lockout(p) and shows_main_window(p))
                lcdpanel.press(root, ord("2"))
                lcdpanel.wait_lcd_showing(root, lambda p: channel_box(p) not in (box1, box3))
                self.assertEqual(inst.query(":INST:SEL?"), "2")  # and locked again
                lcdpanel.wait_lcd_showing(root, shows_lockout)
            finally:
                inst.close()
                rm.close()
            # The end of the session unlocks the panel.
            lcdpanel.wait_lcd_showing(root, lambda p: not shows_lockout(p) and shows_main_window(p))
            lcdpanel.press(root, ord("1"))
            lcdpanel.wait_lcd_showing(root, lambda p: channel_box(p) == box1)

            self.assertEqual(arb.stop(signal.SIGUSR1, timeout=120), 0, arb.output())
            self.assertEqual(lcdpanel.panel_record(root)["system_state"], "1 2")


SYNC = 0
STATUS_BAR = (0, 187, 319, 239)


def status_shows(*texts):
    """Whether the status bar shows each of the texts (6x9)."""
    return lambda picture: all(lcdpanel.find_text(picture, t, "6x9", STATUS_BAR) for t in texts)


class StatusBarTest(paneltest.PanelTest):
    def test_the_status_bar_after_a_session_and_the_sync_key(self):
        with arbproc.ArbMain() as arb:
            self.start(arb)
            lcdpanel.wait_lcd_showing(self.root, status_shows("COUPLE:", "DC", "RUN:", "CONT", "OFF"), timeout=30)
            # A session changes the run mode and the coupling, then closes: back to
            # local, the bar shows them.
            self.scpi(arb, ":INIT:CONT OFF;:OUTP:COUP HV")
            pic = lcdpanel.wait_lcd_showing(self.root, status_shows("HV", "TRIG"), timeout=30)
            self.assertTrue(lcdpanel.find_text(pic, "TRIGGERED", "6x9", STATUS_BAR), "the trigger group is not rebuilt")
            self.assertFalse(lcdpanel.find_text(pic, "CONT", "6x9", STATUS_BAR))
            # The SYNC key switches the sync output on: the bar's STATE follows.
            pic = self.keys(SYNC)
            self.assertTrue(status_shows("ON")(pic), "the sync state is not ON")
            (sync,) = self.scpi(arb, ":OUTP:SYNC?")
            self.assertEqual(sync, "ON")


if __name__ == "__main__":
    arbproc.main()
