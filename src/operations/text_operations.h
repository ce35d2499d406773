// SPDX-License-Identifier: MIT
// The two text operations of Čistič textu, plain C++ on the standard library only; the
// streaming form of both is TextFilter (text_filter.h).
//
// Text is UTF-8 held in std::string, but nothing here requires it to be valid: any byte
// sequence is accepted and every byte that is not part of a replaced letter is copied as it is.
// None of these functions fails except by running out of memory. Output never overlaps input:
// a function that writes into the caller's storage must not be given storage that one of its
// inputs views (as with memcpy; debug builds assert it).

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cistic {

// The line-break removal modes, as the user picks them in the window's combo box.
inline constexpr std::string_view kDeleteMode = "Znaky odřádkování smazat";
inline constexpr std::string_view kSpaceMode = "Znaky odřádkování nahradit mezerou";

// Joins `lines` into one line. In `kDeleteMode` the lines are concatenated; in `kSpaceMode`
// each line, the last one included, is followed by one space. `mode` is compared byte for byte
// (no case folding, no trimming); any other mode text gives an empty result.
//
//   RemoveLineBreaks({"a", "", "b"}, kSpaceMode) == "a  b "
[[nodiscard]] std::string RemoveLineBreaks(const std::vector<std::string> &lines,
                                           std::string_view mode);

// Returns `line` with each of the 28 Czech letters with a diacritic (ě š č ř ž ý á í é ú ů ň ť ď
// and their capitals, precomposed) replaced by its plain ASCII letter. Everything else, ó and Ó,
// combining marks and invalid UTF-8 included, is copied unchanged. Each replacement makes the
// result one byte shorter than the input.
//
//   RemoveCzechCharacters("Žluťoučký kůň úpěl ódy") == "Zlutoucky kun upel ódy"
[[nodiscard]] std::string RemoveCzechCharacters(std::string_view line);

// Appends RemoveCzechCharacters(line) to `out`, so that a caller can reuse its storage. It needs
// no room in `out` beyond `line.size()` bytes: a caller that reserves the sum of its lines'
// sizes (and whatever it adds between them) appends them all without `out` growing again.
//
//   std::string out = "1: ";
//   RemoveCzechCharactersInto("kůň", out); // out == "1: kun"
void RemoveCzechCharactersInto(std::string_view line, std::string &out);

} // namespace cistic
