"""The remote-interface setup screen of a running arbmain, driven by panel keys through
`hwsim keys` and read back from the LCD picture by the glyph reader: DHCP switched on in
the LAN page's list reaches the instrument's stored setting; the selection page follows
the Ethernet cable of the simulated network; the four pages of a fresh instrument with
the LAN up look as their golden pictures; choosing another interface shows its "Please
wait..." text while the interfaces restart."""
import os
import tempfile
import time
import unittest

import arbproc
import lcdpanel
import test_funcgen_screen as funcgen_e2e
from test_flash_fields import hwsim

LOCAL = 8
ENTER = 13
KNOB_DOWN, KNOB_UP = 22, 23
SOFT1, SOFT2, SOFT3, SOFT4 = 32, 33, 34, 35
UTILITY = 135
DHCP_LIST = (199, 70, 243, 84)
STATUS_AREA = (98, 101, 309, 166)
GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden")
# A fixed hardware address (the default one is made from the root's path) and the
# simulated DHCP server's offer.
NET = ("mac=02:4b:00:12:34:56", "dhcp=192.0.2.57/255.255.255.0")
TIME_SCALE = 10  # the LAN monitor checks every second


def status_shows(text):
    return lambda picture: lcdpanel.find_text(picture, text, "6x13B", STATUS_AREA) != []


class RemoteSetupScreenTest(funcgen_e2e.FuncGenScreenTest):
    test_a_frequency_typed_on_the_panel = None
    test_the_shape_list_steps_to_square = None

    def lan_instrument(self):
        """arbmain on a root of its own with the simulated network of NET."""
        root = tempfile.TemporaryDirectory(prefix="arbroot_")
        self.addCleanup(root.cleanup)
        hwsim(root.name, "net", *NET)
        return arbproc.ArbMain(root=root, extra_args=("--lan-time-scale", str(TIME_SCALE)))

    def open_selection_page(self):
        """UTILITY, "Remote\\nInterface" (the LAN page: the LAN controls), "Select\\nInterface",
        then the LAN connected in the status area."""
        self.keys(UTILITY, SOFT1, SOFT1)
        return lcdpanel.wait_lcd_showing(self.root, status_shows("Connected (DHCP IP)"), timeout=30)

    def test_dhcp_switched_on_in_the_lan_page(self):
        with arbproc.ArbMain() as arb:
            self.start(arb)
            self.scpi(arb, ":SYST:IP:BOOT OFF")
            self.local()
            self.keys(UTILITY, SOFT1)
            # The LAN page may already be open (LAN controls the instrument).
            lcdpanel.send_keys(self.root, [SOFT4], self.hwsim, change_timeout=1.5, must_change=False)
            self.keys(ENTER, KNOB_UP)
            pic = lcdpanel.send_keys(self.root, [ENTER], self.hwsim, change_timeout=1.5, must_change=False)
            self.assertIsNotNone(lcdpanel.text_at(pic, "TCP/IP Network Properties", 95, 23, font="6x13B"),
                                 "no frame title 'TCP/IP Network Properties' at (95, 23)")
            self.assertEqual(len(lcdpanel.find_text(pic, "Yes", "6x13B", DHCP_LIST)), 1, "no Yes in the DHCP list")
            (boot,) = self.scpi(arb, ":SYST:IP:BOOT?")
            self.assertEqual(boot, "ON")

    def test_the_selection_page_follows_the_cable(self):
        with self.lan_instrument() as arb:
            self.start(arb)
            self.open_selection_page()
            hwsim(self.root, "net", "cable=0")
            pic = lcdpanel.wait_lcd_showing(self.root, status_shows("LAN cable disconnected."), timeout=30)
            self.assertEqual(lcdpanel.find_text(pic, "Press LAN button and modify", "6x13B", STATUS_AREA), [],
                             "no hint with a pulled cable")
            hwsim(self.root, "net", "cable=1")
            lcdpanel.wait_lcd_showing(self.root, status_shows("Connected (DHCP IP)"), timeout=30)

    def test_the_four_pages_of_a_fresh_instrument(self):
        with self.lan_instrument() as arb:
            self.start(arb)
            self.open_selection_page()
            pages = [("remote_select", None), ("remote_lan", SOFT4), ("remote_gpib", SOFT2), ("remote_usb", SOFT3)]
            for name, key in pages:
                with self.subTest(page=name):
                    if key is not None:
                        self.keys(key)
                    with open(lcdpanel.lcd_path(self.root), "rb") as f:
                        data = f.read()
                    self.assertTrue(lcdpanel.same_picture(data, os.path.join(GOLDEN, "arbmain_" + name + ".png")),
                                    "the LCD differs from golden/arbmain_%s.png (see the .actual.png beside it)" % name)


    def test_please_wait_while_the_interfaces_restart(self):
        with self.lan_instrument() as arb:
            self.start(arb)
            self.open_selection_page()
            self.keys(KNOB_DOWN)
            self.keys(KNOB_DOWN)  # from LAN over USB to GPIB
            with open(lcdpanel.lcd_path(self.root), "rb") as f:
                last = f.read()
            lcdpanel.press(self.root, ENTER)
            texts = []  # the status area's text of each new picture: "wait", "result" or ""
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline and "result" not in texts:
                with open(lcdpanel.lcd_path(self.root), "rb") as f:
                    data = f.read()
                if data != last:
                    last = data
                    pic = lcdpanel.decode_png(data)
                    texts.append("wait" if status_shows("Please wait...")(pic) else
                                 "result" if status_shows("Done.")(pic) or status_shows("Error.")(pic) else "")
                    if texts[-1] == "wait":
                        waiting = pic
                time.sleep(0.003)
            # The text that stands while the interfaces restart is in a picture before
            # the result ("Done.", or "Error." where the simulation has no GPIB board) is.
            self.assertIn("result", texts)
            self.assertIn("wait", texts[:texts.index("result")])
            self.assertTrue(status_shows("Initializing the GPIB interface.")(waiting))

if __name__ == "__main__":
    arbproc.main()
