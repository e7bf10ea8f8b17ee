/*
 * Checks that TerminalText escapes ESC, other C0 controls, NUL, DEL and UTF-8 encoded C1 controls,
 * while printable text, multibyte UTF-8 and backslashes pass through unchanged.
 */
#include <gtest/gtest.h>

#include "platform/TerminalText.h"

namespace {

TEST(TerminalText, ControlCharactersAreEscapedAndTheRestKept) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"web-01", "web-01"},
        {"\x1b[2J\x1b]0;title\x07", "\\e[2J\\e]0;title\\x07"},
        {"two\nlines\r\tx", "two\\nlines\\r\\tx"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"del\x7f", "del\\x7f"},
        {"csi\xc2\x9b"
         "2J",
         "csi\\u009b2J"},  // C1 control in UTF-8
        {"J\xc3\xb6rg \xc2\xa0\xe2\x80\xa6", "J\xc3\xb6rg \xc2\xa0\xe2\x80\xa6"},  // text stays
        {"back\\slash", "back\\slash"},
    };
    // The expected text doubles as the failure label.
    for (const auto& c : cases) EXPECT_EQ(TerminalText(c.in), c.out) << c.out;
}

}  // namespace
