"""The store/recall screen of a running arbmain, driven by panel keys through `hwsim keys`
and read back from the LCD picture by the glyph reader: a cell typed on the Store page and
stored with Update holds the setup and the waveforms; the Recall page brings a frequency
changed after the store back; the List page shows the nine cells and leaves the recall
cell as it was. Recalling an empty cell is refused, over SCPI with an error and on the
panel with a box that says the cell is empty, and changes no setting."""

import arbproc
import lcdpanel
import paneltest

ENTER = 13
DOWN = 19
SOFT2, SOFT3, SOFT4 = 33, 34, 35
STORE_RECALL = 134
BOX = (90, 114, 310, 163)
CELL_COLUMN = (137, 93, 185, 173)  # the CELL column of the cell list, below its title row


def shows_store_page(picture):
    return lcdpanel.text_at(picture, "Memory Cell:", 110, 69, font="6x13B") is not None


def box_shows(text):
    return lambda picture: lcdpanel.find_text(picture, text, "6x9", BOX) != []


def cell_numbers(picture):
    """The cell numbers the list shows, top to bottom."""
    found = []
    for n in range(1, 10):
        found += [(m.y, n) for m in lcdpanel.find_text(picture, str(n), "6x9", CELL_COLUMN)]
    return [n for _, n in sorted(found)]


class StoreScreenTest(paneltest.PanelTest):
    def open_store_page(self):
        self.keys(STORE_RECALL)
        return lcdpanel.wait_lcd_showing(self.root, shows_store_page, timeout=30)

    def cell_three_and_update(self, done_text, cell="3"):
        """Down to the cell field, edit mode, the cell ("3"), the number written, edit
        mode closed, Update: the picture with the result box."""
        self.keys(DOWN)
        self.quiet_key(ENTER)
        self.quiet_key(ord(cell))
        self.quiet_key(ENTER)
        self.quiet_key(ENTER)
        self.keys(SOFT4)
        return lcdpanel.wait_lcd_showing(self.root, box_shows(done_text), timeout=60)

    def test_store_recall_and_list_from_the_panel(self):
        with arbproc.ArbMain() as arb:
            self.start(arb)
            (held,) = self.scpi(arb, ":SYST:REC:CELL 3;:SYST:REC:CONF?")
            self.assertEqual(held, "EMPTY")
            (stored_freq,) = self.scpi(arb, ":FREQ?")
            self.local()

            # Store: cell 3 on the internal storage, the store manager's default content.
            self.open_store_page()
            pic = self.cell_three_and_update("Stored setting to")
            self.assertEqual(len(lcdpanel.find_text(pic, "Stored setting to Internal", "6x9", BOX)), 1)
            (held,) = self.scpi(arb, ":SYST:REC:CELL 3;:SYST:REC:CONF?")
            self.assertEqual(held, "ALL")

            # Recall: the frequency changed after the store comes back.
            self.scpi(arb, ":FREQ 2e6")
            self.local()
            self.open_store_page()
            self.keys(SOFT2)
            pic = self.cell_three_and_update("Recalled setting from")
            self.assertEqual(len(lcdpanel.find_text(pic, "Recalled setting from Internal", "6x9", BOX)), 1)
            (freq,) = self.scpi(arb, ":FREQ?")
            self.assertEqual(float(freq), float(stored_freq))
            self.assertNotEqual(float(freq), 2e6)

            # List: nine rows numbered from 1, the recall cell as it was before the page.
            self.scpi(arb, ":SYST:REC:CELL 3")
            self.local()
            self.open_store_page()
            pic = self.keys(SOFT3)
            self.assertEqual(cell_numbers(pic), [1, 2, 3, 4, 5])
            self.assertEqual(len(lcdpanel.find_text(pic, "ALL", "6x9", (185, 93, 270, 173))), 1,
                             "one cell stored with setup and waveforms")
            (cell,) = self.scpi(arb, ":SYST:REC:CELL?")
            self.assertEqual(cell, "3")
            self.local()
            self.open_store_page()
            self.keys(SOFT3)
            self.quiet_key(DOWN)  # into the cell list
            for _ in range(8):
                pic = self.keys(DOWN)
            self.assertEqual(cell_numbers(pic), [5, 6, 7, 8, 9])

    def test_recall_of_an_empty_cell_is_refused(self):
        settings = (":FREQ?", ":FUNC:SHAP?", ":VOLT?")
        with arbproc.ArbMain() as arb:
            self.start(arb)
            held, *before = self.scpi(arb, ":FREQ 2e6;:FUNC:SHAP SQU;:SYST:REC:CELL 4;:SYST:REC:CONF?", *settings)
            self.assertEqual(held, "EMPTY")
            error, *after = self.scpi(arb, "*CLS", ":SYST:REC:UPD", ":SYST:ERR?", *settings)
            self.assertEqual(error, "-256, File name not found")
            self.assertEqual(after, before)
            self.local()

            self.open_store_page()
            self.keys(SOFT2)
            pic = self.cell_three_and_update("is empty", cell="4")
            self.assertEqual(len(lcdpanel.find_text(pic, "Memory cell 4 is empty,", "6x9", BOX)), 1)
            self.assertEqual(lcdpanel.find_text(pic, "Recalled", "6x9", BOX), [])
            after = self.scpi(arb, *settings)
            self.assertEqual(after, before)


if __name__ == "__main__":
    arbproc.main()
