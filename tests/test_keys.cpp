#include <gtest/gtest.h>

#include "pc/keys.h"

namespace {

struct KeyCase {
  const char* token;
  pc::u16 code;
};

// What the extended read reports on a US keyboard for the keys the script can name.
constexpr KeyCase kKeyCases[] = {
    {"Esc", 0x011B},        {"Enter", 0x1C0D},       {"KpEnter", 0xE00D},     {"F1", 0x3B00},
    {"F10", 0x4400},        {"Shift+F1", 0x5400},    {"Ctrl+F1", 0x5E00},     {"Alt+F1", 0x6800},
    {"Up", 0x48E0},         {"Down", 0x50E0},        {"Left", 0x4BE0},        {"Right", 0x4DE0},
    {"Home", 0x47E0},       {"End", 0x4FE0},         {"PgUp", 0x49E0},        {"PgDn", 0x51E0},
    {"Ins", 0x52E0},        {"Del", 0x53E0},         {"Ctrl+Left", 0x73E0},   {"Ctrl+Right", 0x74E0},
    {"Ctrl+Home", 0x77E0},  {"Ctrl+End", 0x75E0},    {"Ctrl+PgUp", 0x84E0},   {"Ctrl+PgDn", 0x76E0},
    {"Ctrl+Up", 0x8DE0},    {"Ctrl+Down", 0x91E0},   {"Alt+Up", 0x9800},      {"Alt+PgDn", 0xA100},
    {"Tab", 0x0F09},        {"Shift+Tab", 0x0F00},   {"Space", 0x3920},       {"Backspace", 0x0E08},
    {"Ctrl+Enter", 0x1C0A}, {"Alt+Enter", 0x1C00},   {"Alt+KpEnter", 0xA600}, {"a", 0x1E61},
    {"Shift+a", 0x1E41},    {"Ctrl+a", 0x1E01},      {"Alt+a", 0x1E00},       {"z", 0x2C7A},
    {"q", 0x1071},          {"m", 0x326D},           {"1", 0x0231},           {"Shift+2", 0x0340},
    {"Ctrl+2", 0x0300},     {"Ctrl+6", 0x071E},      {"Ctrl+1", 0x0000},      {"Alt+0", 0x8100},
    {"0", 0x0B30},          {"Kp8", 0x4800},         {"Kp3", 0x5100},         {"Kp7", 0x4700},
    {"Kp5", 0x4C00},        {"Kp0", 0x5200},         {"Shift+Kp8", 0x4838},   {"Ctrl+Kp4", 0x7300},
    {"Alt+Esc", 0x0100},    {"Shift+F10", 0x5D00},   {"Ctrl+F10", 0x6700},    {"Alt+F10", 0x7100},
};

TEST(KeyTable, ExtendedReadCodes) {
  for (const auto& c : kKeyCases) {
    const auto k = pc::parse_key_token(c.token);
    ASSERT_TRUE(k.has_value()) << c.token;
    EXPECT_EQ(k->code(), c.code) << c.token;
  }
}

TEST(KeyTable, EveryLetterAndDigitHasItsCharacter) {
  for (char c = 'a'; c <= 'z'; ++c) {
    const pc::KeyDef* k = pc::find_key(std::string(1, c));
    ASSERT_NE(k, nullptr) << c;
    EXPECT_EQ(k->normal & 0xFF, c);
    EXPECT_EQ(k->shift & 0xFF, c - 'a' + 'A');
    EXPECT_EQ(k->ctrl & 0xFF, c - 'a' + 1);
    EXPECT_EQ(k->alt & 0xFF, 0);
    EXPECT_EQ(k->normal >> 8, k->alt >> 8);
  }
  for (char c = '0'; c <= '9'; ++c) {
    const pc::KeyDef* k = pc::find_key(std::string(1, c));
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->normal & 0xFF, c);
    EXPECT_EQ(k->normal >> 8, c == '0' ? 0x0B : c - '0' + 1);
  }
}

TEST(KeyTable, KeypadWithNumLockOnGivesDigitsButTheSameScanCodes) {
  for (int d = 0; d <= 9; ++d) {
    const pc::u16 off = pc::keypad_code(d, pc::Mod::none, false);
    const pc::u16 on = pc::keypad_code(d, pc::Mod::none, true);
    EXPECT_EQ(off >> 8, on >> 8) << d;
    EXPECT_EQ(on & 0xFF, '0' + d);
    EXPECT_EQ(off & 0xFF, 0);
    EXPECT_EQ(pc::keypad_code(d, pc::Mod::shift, true), off);
  }
}

TEST(KeyTable, RejectsWhatIsNotAKeyName) {
  for (const char* bad : {"", "up", "ESC", "Shift+", "Meta+a", "Ctrl+Shift+a", "F11", "Kp10", "A", "Shift+Ctrl+a"})
    EXPECT_FALSE(pc::parse_key_token(bad).has_value()) << bad;
}

}  // namespace
