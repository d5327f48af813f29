// What the palette sends GIMP: the image id read from a window title, and a run's Script-Fu text,
// into which no text of a path ever goes as Scheme.
#include "platform/linux/GimpHost.h"

#include <gtest/gtest.h>

namespace korvane::bridge {
namespace {

TEST(GimpImageOfTitle, TheIdComesFromTheLastImageAndViewNumbers) {
    struct Case {
        const char* title;
        std::optional<int> image;
    };
    const Case cases[] = {
        {"[b] (imported)-2.0 (RGB color 8-bit gamma integer, GIMP built-in sRGB, 1 layer) 60x50 – GIMP", 2},
        {"*[a] (imported)-13.2 (RGB color 8-bit gamma integer, GIMP built-in sRGB, 1 layer) 48x40 – GIMP",
         13},
        // A name that looks like the numbers comes before them.
        {"[x-7.1 (y)] (imported)-4.0 (Indexed color 8-bit, 1 layer) 8x8 – GIMP", 4},
        {"[plain]-5.1", 5},
        {"GNU Image Manipulation Program", std::nullopt},
        {"Toolbox - Tool Options", std::nullopt},
        {"[a]-1.x (RGB)", std::nullopt},
        {"[a]-.1 (RGB)", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GimpImageOfTitle(c.title), c.image) << c.title;
}

TEST(GimpRunCommand, OnlyPlainPathsGoInAsText) {
    const std::string script = "/tmp/a \"b\") (gimp-quit 0) ; 名\\.scm";
    std::optional<std::string> command = GimpRunCommand(script, "/run/k-1/out", "/run/go", "12-3", 7);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->find("gimp-quit"), std::string::npos);
    EXPECT_EQ(command->find("/tmp"), std::string::npos);
    for (char c : *command)
        EXPECT_TRUE(static_cast<unsigned char>(c) < 0x80) << "a byte of a path reached the text";
    // 名 is one character, U+540D.
    EXPECT_NE(command->find(" 21517 "), std::string::npos);
    EXPECT_NE(command->find("(open-output-file \"/run/k-1/out\")"), std::string::npos);
    EXPECT_NE(command->find("(define korvane-image 7)"), std::string::npos);

    EXPECT_FALSE(GimpRunCommand("/tmp/\xff\xfe.scm", "/run/out", "/run/go", "1", 1)) << "not UTF-8";
}

// Each ASCII character that means something to Scheme, alone in an otherwise plain path: the path must
// go in as character codes, never as a string that the character could end or bend.
TEST(GimpRunCommand, AnAsciiPathWithOneCharacterSchemeReadsIsNeverText) {
    const std::string hostile[] = {"\"", "\\", "(",  ")", ";", "'", "`", ",", "#", "|",
                                   "\n", "\r", "\t", "$", "~", "[", "]", "{", "}", "@",
                                   "!",  "*",  "&",  "=", "%", "?", ":", "+", "<", ">"};
    for (const std::string& c : hostile) {
        const std::string script = "/tmp/x" + c + "y.scm";
        std::optional<std::string> command = GimpRunCommand(script, "/run/out", "/run/go", "1", 1);
        ASSERT_TRUE(command) << c;
        EXPECT_EQ(command->find("/tmp/x"), std::string::npos) << "sent as text: " << script;
        EXPECT_NE(command->find(" " + std::to_string(static_cast<unsigned char>(c[0])) + " "),
                  std::string::npos)
            << c;
    }
    // A plain one goes as it is.
    std::optional<std::string> plain =
        GimpRunCommand("/tmp/My Scripts/a-1_b.scm", "/run/out", "/run/go", "1", 1);
    ASSERT_TRUE(plain);
    EXPECT_NE(plain->find("(load \"/tmp/My Scripts/a-1_b.scm\")"), std::string::npos);
}

} // namespace
} // namespace korvane::bridge
