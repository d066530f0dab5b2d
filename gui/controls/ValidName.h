// The rule for names and tag texts that the user types in the editor: 1 to 63 characters, each a
// letter, a digit, a blank or one of & ( ) + - / _. Texts outside it are refused before they reach
// the preset side, whose records hold 63 characters and whose files take these characters only.
#pragma once

#include <cstdint>
#include <string_view>

constexpr std::size_t kMaxNameLength = 63;

// One character of the rule (text fields refuse the others as they are typed).
bool isNameCharacter(int32_t character);
bool isValidName(std::string_view text);
