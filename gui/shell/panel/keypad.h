#pragma once
// The front-panel input and LED driver: keypad and knob, mode LEDs, LCD backlight,
// shutdown timer and system state, all behind the panel controller ("/dev/inctrl").
// While the panel is locked for remote use, keys are dropped and only LOCAL (8) is
// honoured: it hands the panel back. No function logs; failures are results (-1, or
// 255 for the knob's direction), also while the device is closed.
#include <cstdint>

extern "C" {

// Opens the device (closing it first when open), turns the LEDs off, registers the
// process, sets the shutdown timer to 150 and the backlight to 80; the last four are
// tried also when the open failed. 0 when the device is open, 1 when the open failed.
int keypad_init();
// Closes the device. 0.
int keypad_close();

// 1 when a key is waiting and the panel is not locked for remote use, else 0. While it
// is locked a waiting key is read here: LOCAL asks for the panel back, any other key
// is dropped.
int keypad_poll();
// 1 and the waiting key's code in *key; -1 when the device is closed, no key waits, key
// is null or the controller fails.
int keypad_read(std::uint8_t* key);

// Setters: 0, or -1. Getters: the value, or -1.
std::int32_t keypad_set_LED_state(std::int32_t mask);
std::int32_t keypad_get_LED_state();
std::int32_t keypad_adjust_LCD_brightness(std::int32_t level);
std::int32_t keypad_get_LCD_brightness();
// Mode 0 or 1 (anything else: -1 without asking the controller).
std::int32_t knob_set_dir_mode(std::int32_t mode);
// The mode's low 8 bits, 255 on failure.
std::uint8_t knob_get_dir_mode();
std::int32_t inctrl_set_inctrl_shutdown_timer_expires(std::int32_t value);
std::int32_t inctrl_get_inctrl_shutdown_timer_expires();
// Hands the controller the system state (1 when the orderly shutdown begins, 2 just
// before the program ends for power-off): 0, or -1. Works with the device closed too:
// it then opens it for this one request.
int inctrl_set_system_state(int state);

}  // extern "C"
