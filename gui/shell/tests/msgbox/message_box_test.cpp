// The message box on the test display in memory: button sets and the first selected
// button, moving between the buttons, the answers its parent gets, the keys it swallows,
// a parent that deletes it while it handles the answer, and the drawing.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gui/shell/KeyCodes.h"
#include "gui/shell/MessageBox.h"
#include "gui/shell/MessageBoxIcons.h"
#include "gui/shell/WidgetMessages.h"
#include "gui/shell/tests/widget_fixture.h"

namespace message_box_test {

using guikit::testing::Received;

// What the parent got: every message but paint and creation, and the answer records.
std::vector<Received> gotMessages;
// Copies of each answer record, taken after the optional deletion, so a test can show that the
// record outlived the box that sent it.
std::vector<MESSAGEBOX_ANSWER> gotAnswers;
// When set, the parent deletes the sending box from inside its answer handler. SetUp clears it, so
// one test's setting does not carry into the next test.
bool deleteOnAnswer = false;

// The parent's callback records id, source and data for each message it keeps. For WM_KEY the data
// is the key code read from WM_KEY_INFO, and for other messages it is data.v. Only a message with
// the id kMsgBoxAnswer goes on to the answer handling below.
void answeringParent(WM_MESSAGE* msg) {
  // Paint and creation messages are dropped, so gotMessages holds only what reaches the parent
  // from the box. The swallow test's empty() check depends on this.
  if (msg->id == WM_PAINT || msg->id == WM_CREATE) return;
  gotMessages.push_back(
      {msg->id, msg->source,
       msg->id == WM_KEY ? static_cast<const WM_KEY_INFO*>(msg->data.p)->key : msg->data.v});
  if (msg->id != msgs::kMsgBoxAnswer) return;
  // The pointer is taken before the optional deletion. The copy pushed afterwards is what the
  // tests compare.
  const auto* answer = static_cast<const MESSAGEBOX_ANSWER*>(msg->data.p);
  if (deleteOnAnswer) WM_DeleteWindow(msg->source);  // as the screens do
  gotAnswers.push_back(*answer);  // still readable: the kit keeps the memory until the dispatch returns
}

// The base fixture is built with answeringParent, so the window `parent` that every box is created
// under runs the recording callback above.
class MessageBoxTest : public guikit::testing::WidgetTest {
 protected:
  MessageBoxTest() : WidgetTest(answeringParent) {}
  // The recording lists are globals that outlive each test, so they and the delete switch are
  // reset after the base set-up.
  void SetUp() override {
    WidgetTest::SetUp();
    gotMessages.clear();
    gotAnswers.clear();
    deleteOnAnswer = false;
  }
  // Each box sits at (70, 88) and is 180 x 64, which makes the drawing test's right and bottom
  // edges 70+179 and 88+63. The description lives in the fixture member, so the pointer stays
  // valid for the whole test.
  WM_HWIN box(std::uint32_t flags, const char* text = "Question?") {
    data = {text, flags};
    return MESSAGEBOX_CreateAsChild(&data, 70, 88, 180, 64, parent, WM_CF_SHOW);
  }
  // Keys with a pressed count, each in its own pass of the kit.
  void press(std::initializer_list<int> codes, int pressed = 1) {
    // Each key is stored and then dispatched in its own GUI_Exec pass, so a key's effect is in
    // place before the next key arrives.
    for (int code : codes) {
      GUI_StoreKeyMsg(code, pressed);
      GUI_Exec();
    }
  }
  // Returns an answer only when Enter produced exactly one. No answer, or two answers, gives
  // nullopt, and the callers' ASSERT_TRUE then fails.
  std::optional<MESSAGEBOX_ANSWER> enter() {
    gotAnswers.clear();
    press({keys::kEnter});
    if (gotAnswers.size() != 1) return std::nullopt;
    return gotAnswers.front();
  }

  MBDATA data{};
};

// flags, the keys pressed before Enter, and the answer.
struct AnswerCase {
  const char* name;
  std::uint32_t flags;
  std::vector<int> keys;
  // The expected id of the answer record.
  std::uint16_t id;
  // The expected answer code.
  std::int32_t answer;
};

TEST_F(MessageBoxTest, ButtonSetsFirstButtonsAndMoves) {
  // In every row the expected id equals the upper 16 bits of the flags (0x052E is 1326, 0x4A53 is
  // 19027). The names tie the digit at 0x1000 to the first selected button; a value out of range
  // falls back to button 0. Knob down acts like Left, and knob up undoes it.
  const std::vector<AnswerCase> cases = {
      {"No/Yes starts on No", 0x052E0024, {}, 1326, MB_ANSWER_NO},
      {"Left moves to Yes", 0x052E0024, {keys::kLeft}, 1326, MB_ANSWER_YES},
      {"Left on the leftmost stays", 0x052E0024, {keys::kLeft, keys::kLeft}, 1326, MB_ANSWER_YES},
      {"Right on the rightmost stays", 0x052E0024, {keys::kRight}, 1326, MB_ANSWER_NO},
      {"knob down then up", 0x052E0024, {keys::kKnobDown, keys::kKnobUp}, 1326, MB_ANSWER_NO},
      {"knob down", 0x052E0024, {keys::kKnobDown}, 1326, MB_ANSWER_YES},
      {"No/Yes first button 1", 0x052E1024, {}, 1326, MB_ANSWER_YES},
      {"No/Yes first button 2 is out of range", 0x052E2024, {}, 1326, MB_ANSWER_NO},
      {"Cancel/OK starts on Cancel", 0x4A530011, {}, 19027, MB_ANSWER_CANCEL},
      {"Cancel/OK first button 1", 0x4A531011, {}, 19027, MB_ANSWER_OK},
      {"Cancel/OK first button 3 is out of range", 0x4A533011, {}, 19027, MB_ANSWER_CANCEL},
      {"Cancel/OK, Left", 0x4A530011, {keys::kLeft}, 19027, MB_ANSWER_OK},
      {"OK", 0x00070000, {}, 7, MB_ANSWER_OK},
      {"OK first button 1 is out of range", 0x00071000, {}, 7, MB_ANSWER_OK},
      {"OK, Left stays", 0x00070000, {keys::kLeft}, 7, MB_ANSWER_OK},
      {"no buttons answer 0", 0xFFFF0032, {keys::kLeft, keys::kRight}, 0xFFFF, MB_ANSWER_NONE},
      {"set 2 has no buttons", 0x00010002, {}, 1, MB_ANSWER_NONE},
  };
  // Each case creates a fresh box and deletes it at the end, so focus and selection never carry
  // over from the previous case.
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    const WM_HWIN h = box(c.flags);
    ASSERT_NE(h, 0);
    // The new box takes focus, which is why the pressed keys reach it and not the parent.
    EXPECT_EQ(WM_GetFocus(), h);
    EXPECT_EQ(WIDGET_GetObjID(h), MESSAGEBOX_ID);
    for (int key : c.keys) press({key});
    const auto answer = enter();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->id, c.id);
    EXPECT_EQ(answer->answer, c.answer);
    // deleteOnAnswer is false here, so the test deletes the box itself before the next case.
    WM_DeleteWindow(h);
  }
}

TEST_F(MessageBoxTest, EveryKeyMessageCountsAndTheOthersAreSwallowed) {
  const WM_HWIN h = box(0x052E0024);
  // A Left with a pressed count of 0 still moves the selection from No to Yes. The YES answer at
  // the end shows this.
  press({keys::kLeft}, 0);  // a released key moves too
  // Clearing here means that only messages caused by the keys below are checked.
  gotMessages.clear();
  press({keys::kCancel, keys::kBack, keys::kSoft1, keys::kSoft4, keys::kStd, keys::kPattern, keys::kUp,
         keys::kDown, keys::kDigit0, keys::kSync});
  // gtest evaluates the streamed first message only when the check fails, so front() is never read
  // on an empty list.
  EXPECT_TRUE(gotMessages.empty()) << gotMessages.front();
  EXPECT_EQ(WM_GetFocus(), h);
  // A released Enter still answers.
  press({keys::kEnter}, 0);
  // The answer is the only message the parent gets; Enter itself is not passed on.
  ASSERT_EQ(gotMessages.size(), 1u);
  EXPECT_EQ(gotMessages[0].id, msgs::kMsgBoxAnswer);
  EXPECT_EQ(gotMessages[0].source, h);
  ASSERT_EQ(gotAnswers.size(), 1u);
  EXPECT_EQ(gotAnswers[0].answer, MB_ANSWER_YES);
  EXPECT_TRUE(WM_IsWindow(h)) << "the box never deletes itself";
}

TEST_F(MessageBoxTest, TheParentDeletesTheBoxWhileItHandlesTheAnswer) {
  deleteOnAnswer = true;
  const WM_HWIN h = box(0x4A531011);
  const auto answer = enter();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->id, 19027);
  EXPECT_EQ(answer->answer, MB_ANSWER_OK);
  EXPECT_FALSE(WM_IsWindow(h));
  gotMessages.clear();
  // With the box gone, the parent receives neither an answer nor the key.
  press({keys::kEnter});
  EXPECT_TRUE(gotMessages.empty());
}

TEST_F(MessageBoxTest, CreationWithoutADescriptionAndIndirect) {
  // Even without a description the box is created and takes focus. Enter then answers with id 0
  // and MB_ANSWER_NONE.
  const WM_HWIN plain = MESSAGEBOX_CreateAsChild(nullptr, 10, 10, 100, 50, parent, WM_CF_SHOW);
  ASSERT_NE(plain, 0);
  EXPECT_EQ(WM_GetFocus(), plain);
  const auto answer = enter();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->id, 0);
  EXPECT_EQ(answer->answer, MB_ANSWER_NONE);

  // The record is read as position, size and id. The window lands at the record's offset plus the
  // x/y passed in: 5+10=15 and 6+20=26. A width of 120 gives x1 = 15+119.
  const GUI_WIDGET_CREATE_INFO_struct info{5, 6, 120, 60, 77, WM_CF_SHOW, 0};
  const WM_HWIN indirect = MESSAGEBOX_CreateIndirect(&info, parent, 10, 20, nullptr);
  ASSERT_NE(indirect, 0);
  EXPECT_EQ(WIDGET_GetObjID(indirect), MESSAGEBOX_ID) << "the record's id is ignored";
  EXPECT_EQ(WM_GetFocus(), indirect);
  GUI_RECT r;
  WM_GetWindowRect(indirect, &r);
  EXPECT_EQ(r.x0, 15);
  EXPECT_EQ(r.y0, 26);
  EXPECT_EQ(r.x1, 15 + 119);
  // A missing record creates nothing and returns 0.
  EXPECT_EQ(MESSAGEBOX_CreateIndirect(nullptr, parent, 0, 0, nullptr), 0);
  EXPECT_EQ(MESSAGEBOX_GetDefaultFont(), &GUI_Font6x9);
}

// The box drawn with the factory-defaults question's look.
TEST_F(MessageBoxTest, Drawing) {
  const WM_HWIN h = box(0x052E0024, "Sets all instrument\nparameters to factory\ndefaults?");
  // Slot 2's colour is the fill of the selected button checked below.
  MESSAGEBOX_SetBkColor(h, 2, 0x007DFC);
  MESSAGEBOX_SetBkColor(h, 3, 0x0000FF);    // no such slot: nothing changes
  MESSAGEBOX_SetTextColor(h, 2, 0x0000FF);  // nor here
  guikit::setTextLog(true);
  // Drains entries logged before this paint pass, so only this pass's texts remain.
  guikit::takeTextLog();
  GUI_Exec();
  const int x0 = 70, y0 = 88, x1 = 70 + 179, y1 = 88 + 63;
  // The point (x1-40, y1-10) lies 10 right of and 8 below button 0's corner at (x1-50, y1-18),
  // which is inside its fill.
  const int body = lcd.at(x0 + 20, y0 + 40), outline = lcd.at(x0 + 20, y0),
            selected = lcd.at(x1 - 40, y1 - 10);
  EXPECT_EQ(outline, LCD_Color2Index_8666(0x808080));
  EXPECT_EQ(body, LCD_Color2Index_8666(0xE1FFFF));
  EXPECT_EQ(selected, LCD_Color2Index_8666(0x007DFC));
  // Cut corners: the parent's ground outside, the outline on the edges.
  EXPECT_EQ(lcd.at(x0, y0), 9);
  EXPECT_EQ(lcd.at(x0 + 1, y0 + 1), 9);
  EXPECT_EQ(lcd.at(x0, y0 + 10), outline);
  EXPECT_EQ(lcd.at(x1, y1), 9);
  EXPECT_EQ(lcd.at(x1, y1 - 10), outline);
  // Button 0 ("No", selected) at x1 - 50, button 1 ("Yes") 51 to its left, both 46 x 14
  // outlines with one pixel cut at each corner.
  for (int n : {0, 1}) {
    // With x1 = 249, button 0 starts at x 199 and button 1 at 148. Both start at y 151-18 = 133.
    const int bx = x1 - 50 - 51 * n, by = y1 - 18;
    const int fill = n == 0 ? selected : body;
    EXPECT_EQ(lcd.at(bx + 1, by + 1), outline) << n;
    EXPECT_EQ(lcd.at(bx, by + 1), body) << n;
    EXPECT_EQ(lcd.at(bx + 2, by), outline) << n;
    EXPECT_EQ(lcd.at(bx + 43, by), outline) << n;
    EXPECT_EQ(lcd.at(bx + 44, by), body) << n;
    EXPECT_EQ(lcd.at(bx + 45, by + 2), outline) << n;
    EXPECT_EQ(lcd.at(bx + 45, by + 11), outline) << n;
    EXPECT_EQ(lcd.at(bx + 2, by + 13), outline) << n;
    // The inside at (3, 3) shows the selected colour for button 0 and the body colour for button
    // 1.
    EXPECT_EQ(lcd.at(bx + 3, by + 3), fill) << n;
  }
  // The question sign at (6, 6), its background in the body colour.
  EXPECT_EQ(lcd.at(x0 + 6, y0 + 6), body);
  EXPECT_EQ(lcd.at(x0 + 6 + 3, y0 + 6 + 13), LCD_Color2Index_8666(0xC85000));

  std::vector<std::string> lines;
  for (const guikit::TextLogEntry& e : guikit::takeTextLog()) {
    // Each entry is written as text@x,y/font with the position relative to the box's corner, so
    // the list does not depend on where the box sits.
    lines.push_back(e.text + "@" + std::to_string(e.x - x0) + "," + std::to_string(e.y - y0) + "/" + e.font);
  }
  guikit::setTextLog(false);
  // The question lines start at x 38 and are 9 apart (10, 19, 28). "No" sits 17 right of button
  // 0's offset 129, giving 146. "Yes" sits 14 right of button 1's offset 78, giving 92.
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                "Sets all instrument@38,10/GUI_Font6x9", "parameters to factory@38,19/GUI_Font6x9",
                "defaults?@38,28/GUI_Font6x9", "No@" + std::to_string(179 - 50 + 17) + ",47/GUI_Font6x9",
                "Yes@" + std::to_string(179 - 101 + 14) + ",47/GUI_Font6x9"}));
}

TEST_F(MessageBoxTest, TheErrorSignMovesTheTextLeft) {
  guikit::setTextLog(true);
  guikit::takeTextLog();
  box(0x4A530011, "Creating Pulse shall\ndelete segments data");
  GUI_Exec();
  const auto log = guikit::takeTextLog();
  guikit::setTextLog(false);
  ASSERT_FALSE(log.empty());
  // With the error sign's flags the text starts at 32, not at the 38 seen with the question sign.
  EXPECT_EQ(log[0].x - 70, 32);
  EXPECT_EQ(lcd.at(70 + 6 + 10, 88 + 6 + 10), LCD_Color2Index_8666(0xFFFFFF)) << "the cross's centre";
  EXPECT_EQ(lcd.at(70 + 6 + 3, 88 + 6 + 10), LCD_Color2Index_8666(0x0000E0)) << "the disc";
}

TEST_F(MessageBoxTest, FontsDefaultAndOwn) {
  guikit::setTextLog(true);
  // Created before the default changes, so this box keeps GUI_Font6x9.
  const WM_HWIN before = box(0x00000000, "A");
  MESSAGEBOX_SetDefaultFont(&GUI_Font13B_ASCII);
  // Reuses the fixture's description from the previous box() call, with the same text "A" and
  // flags 0, which give a single OK button.
  const WM_HWIN after = MESSAGEBOX_CreateAsChild(&data, 70, 10, 180, 64, parent, WM_CF_SHOW);
  // Restores the default for later tests. The log below shows that existing boxes keep the font
  // they were created with.
  MESSAGEBOX_SetDefaultFont(&GUI_Font6x9);
  guikit::takeTextLog();
  GUI_Exec();
  std::vector<std::string> fonts;
  for (const guikit::TextLogEntry& e : guikit::takeTextLog()) fonts.push_back(e.text + ":" + e.font);
  EXPECT_EQ(fonts, (std::vector<std::string>{"A:GUI_Font6x9", "OK:GUI_Font6x9", "A:GUI_Font13B_ASCII",
                                             "OK:GUI_Font13B_ASCII"}));
  MESSAGEBOX_SetFont(before, &GUI_FontFixedsys19B_ASCII);
  // `after` is repainted in the same pass, so the log shows that only `before` took the new font.
  WM_InvalidateWindow(after);
  GUI_Exec();
  fonts.clear();
  for (const guikit::TextLogEntry& e : guikit::takeTextLog()) fonts.push_back(e.text + ":" + e.font);
  guikit::setTextLog(false);
  EXPECT_EQ(fonts, (std::vector<std::string>{"A:GUI_FontFixedsys19B_ASCII", "OK:GUI_FontFixedsys19B_ASCII",
                                             "A:GUI_Font13B_ASCII", "OK:GUI_Font13B_ASCII"}));
}

TEST_F(MessageBoxTest, HandleZeroDoesNothing) {
  MESSAGEBOX_SetFont(0, &GUI_Font13B_ASCII);
  MESSAGEBOX_SetBkColor(0, 0, 0);
  MESSAGEBOX_SetTextColor(0, 0, 0);
  // The object id of handle 0 reads as -1, and the three calls above leave nothing to check.
  EXPECT_EQ(WIDGET_GetObjID(0), -1);
}

}  // namespace message_box_test
