// Control bytes in a stored field (a damaged file, or one a neighbour
// wrote) leave through the shell options as the glyphs the screen shows for
// them, never as terminal controls, as bytes a vCard may not hold or as
// line breaks inside a CSV cell.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/shell_command.h"

namespace {

class ControlBytes : public ::testing::Test {
protected:
    temp_work_dir dir;
    void SetUp() override {
        // ESC ] 2 ; ... BEL sets a terminal's title; ESC [ 2 J clears it.
        write_file_bytes("emplist.dat", bytes_of({
                                            entry("Bad\x1b]2;x\x07", "Ann\x1b[2J", "1\x01", "D\x7f"),
                                        }));
    }
};

bool holds_control_byte(const std::string& text, const std::string& allowed) {
    for (unsigned char c : text) {
        if ((c < 0x20 || c == 0x7f) && allowed.find(static_cast<char>(c)) == std::string::npos) return true;
    }
    return false;
}

TEST_F(ControlBytes, FindShowsTheScreensGlyphs) {
    const shell_result r = run_shell({"--find", "ann"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(holds_control_byte(r.out, "\n")) << r.out;
    // ← is byte 27, • byte 7, ☺ byte 1 and ⌂ byte 127 on the screen.
    EXPECT_NE(r.out.find("Bad←]2;x•  "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Ann←[2J"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1☺"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("D⌂"), std::string::npos) << r.out;
}

TEST_F(ControlBytes, CsvHoldsNoControlByte) {
    const shell_result r = run_shell({"--export", "csv", "--all-fields"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(holds_control_byte(r.out, "\r\n")) << r.out;
    EXPECT_NE(r.out.find("\r\nBad←]2;x•,Ann←[2J,1☺,D⌂,no,"), std::string::npos) << r.out;
}

TEST_F(ControlBytes, VcardHoldsNoControlByte) {
    const shell_result r = run_shell({"--export", "vcard"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(holds_control_byte(r.out, "\r\n")) << r.out;
    EXPECT_NE(r.out.find("N:Bad←]2\\;x•;Ann←[2J;;;\r\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(":1☺\r\n"), std::string::npos) << r.out;
}

}  // namespace
