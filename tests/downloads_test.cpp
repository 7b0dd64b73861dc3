/*
 * Pins the naming and wording rules for a saved download by comparing exact strings. For the rules
 * that are tables, a struct holds one case, a fixture without state hands it to a TEST_P body, and
 * INSTANTIATE_TEST_SUITE_P lists the rows, so a new rule can often be added as a new row. Checks
 * that need a predicate or a computed bound are plain tests. Whether a name is taken is answered
 * by a lambda, not by files on a disk. The cases share no state that changes, so they can run in
 * any order.
 */
#include "downloads.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using nolt::download_prompt;
using nolt::free_download_name;
using nolt::numbered_file_name;
using nolt::safe_file_name;
using nolt::size_text;

// The name becomes the end of the test's own name, so it must be unique within the table and hold
// only letters, digits and underscores. The other two are std::string because a suggested name may
// contain a NUL byte.
struct NameCase {
    const char* name;
    std::string suggested;
    std::string expected;
};

class SafeFileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(SafeFileName, KeepsOnlyWhatIsSafeToCreate) {
    EXPECT_EQ(safe_file_name(GetParam().suggested), GetParam().expected);
}

const std::string k300(300, 'a');

// Literals are split after a hex escape when the next character is itself a hex digit: "\x01b" in
// one piece would be read as a single escape. The NUL case passes its length, 7, since the plain
// constructor would stop after "a". Long names come out at 200 bytes with a short extension
// counted in: 196 + 4 for ".pdf", 193 + 7 for ".tar.gz". The 61 bytes from the late dot on are not
// kept whole as an extension, so that name is just cut at its end: 150 + 1 + 49.
INSTANTIATE_TEST_SUITE_P(
    Names, SafeFileName,
    ::testing::Values(NameCase{"plain", "report.pdf", "report.pdf"},
                      NameCase{"unicode_kept", "Übersicht – März.txt", "Übersicht – März.txt"},
                      NameCase{"unix_path", "../../etc/passwd", "passwd"},
                      NameCase{"windows_path", "C:\\Users\\x\\evil.bat", "evil.bat"},
                      NameCase{"trailing_separator", "folder/", "download"}, NameCase{"hidden", ".bashrc", "bashrc"},
                      NameCase{"dots_only", "..", "download"}, NameCase{"dots_and_spaces", " . .profile. ", "profile"},
                      NameCase{"empty", "", "download"},
                      NameCase{"controls",
                               std::string("a\x01"
                                           "b\nc\x7f"
                                           "d.txt"),
                               "abcd.txt"},
                      NameCase{"c1_control",
                               "a\xc2\x85"
                               "b.txt",
                               "ab.txt"},
                      NameCase{"nul", std::string("a\0b.txt", 7), "ab.txt"},
                      NameCase{"right_to_left_override",
                               "report\xe2\x80\xae"
                               "fdp.exe",
                               "reportfdp.exe"},
                      NameCase{"isolates",
                               "a\xe2\x81\xa6"
                               "b\xe2\x81\xa9.txt",
                               "ab.txt"},
                      NameCase{"broken_utf8", "caf\xe9.txt", "caf\xef\xbf\xbd.txt"},
                      NameCase{"long_keeps_extension", k300 + ".pdf", std::string(196, 'a') + ".pdf"},
                      NameCase{"long_compound_extension", k300 + ".tar.gz", std::string(193, 'a') + ".tar.gz"},
                      NameCase{"long_without_extension", k300, std::string(200, 'a')},
                      NameCase{"long_with_a_dot_late", std::string(150, 'a') + "." + std::string(60, 'b'),
                               std::string(150, 'a') + "." + std::string(49, 'b')},
                      NameCase{"long_cut_at_character",
                               [] {
                                   // 150 characters of 2 bytes and the extension make 304 bytes
                                   // but only 154 characters, so a limit counted in characters
                                   // would leave this name uncut.
                                   std::string s;
                                   for (int i = 0; i < 150; ++i) s += "\xc3\xa9";  // é, 2 bytes each
                                   return s + ".txt";
                               }(),
                               [] {
                                   std::string s;
                                   for (int i = 0; i < 98; ++i) s += "\xc3\xa9";  // 196 bytes fit before ".txt"
                                   return s + ".txt";
                               }()}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks the bound against the constant itself, where the table above spells the lengths out.
TEST(SafeFileName, NeverAnswersMoreThanTheBound) {
    // One input has no dot, the other has 100 bytes after its dot, so both ways of shortening are
    // held to the bound.
    for (const std::string& s : {std::string(1000, 'x'), std::string(500, 'y') + "." + std::string(100, 'z')}) {
        const std::string name = safe_file_name(s);
        EXPECT_LE(name.size(), nolt::kMaxDownloadNameBytes) << s.size();
        // An empty answer would meet the size limit too, so it is ruled out separately.
        EXPECT_FALSE(name.empty());
    }
}

struct NumberCase {
    const char* name;
    std::string file;
    int n;
    std::string expected;
};

class NumberedFileName : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberedFileName, PutsTheNumberBeforeTheExtension) {
    EXPECT_EQ(numbered_file_name(GetParam().file, GetParam().n), GetParam().expected);
}

// Only the part after the last dot counts as the extension, so "my.report.pdf" keeps "my.report"
// together. ".tar.gz" is the exception and moves as one piece, while ".tar" alone is an ordinary
// extension.
INSTANTIATE_TEST_SUITE_P(Names, NumberedFileName,
                         ::testing::Values(NumberCase{"extension", "report.pdf", 1, "report (1).pdf"},
                                           NumberCase{"no_extension", "notes", 2, "notes (2)"},
                                           NumberCase{"two_dots", "my.report.pdf", 1, "my.report (1).pdf"},
                                           NumberCase{"tarball", "backup.tar.gz", 1, "backup (1).tar.gz"},
                                           NumberCase{"only_tar", "backup.tar", 3, "backup (3).tar"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FreeDownloadName, TakesTheNameItselfWhenFree) {
    // The result equals a plain string only when it holds a name, so an error fails this check as
    // well.
    EXPECT_EQ(free_download_name("report.pdf", [](const std::string&) { return false; }), "report.pdf");
}

TEST(FreeDownloadName, NumbersPastEveryTakenName) {
    // Number 4 is taken but 3 is not: the answer must be the first gap, not one past the highest
    // number.
    const std::set<std::string> taken{"report.pdf", "report (1).pdf", "report (2).pdf", "report (4).pdf"};
    const auto name = free_download_name("report.pdf", [&](const std::string& n) { return taken.contains(n); });
    EXPECT_EQ(name, "report (3).pdf");
}

TEST(FreeDownloadName, FailsWhenEveryNumberIsTaken) {
    int asked = 0;
    // Counts the questions and answers each with "taken", since the count is above 0 after the
    // first increment.
    const auto name = free_download_name("a.txt", [&](const std::string&) { return ++asked > 0; });
    ASSERT_FALSE(name.has_value());
    EXPECT_NE(name.error().find("a (999).txt"), std::string::npos) << name.error();
    // One question for the plain name and one for each number from 1 up to the limit.
    EXPECT_EQ(asked, nolt::kMaxDownloadNumber + 1);
}

struct SizeCase {
    const char* name;
    std::uint64_t bytes;
    std::string expected;
};

class SizeText : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeText, ReadsAsPeopleSayIt) { EXPECT_EQ(size_text(GetParam().bytes), GetParam().expected); }

// Units step by 1000 and show one decimal. The unit is chosen with rounding in mind: 999950 is
// 999.95 kB, which would round to "1000.0 kB", so it becomes "1.0 MB", while 999949 still rounds
// down to "999.9 kB". Below 1000 the count is exact, and only 1 takes the singular.
INSTANTIATE_TEST_SUITE_P(
    Sizes, SizeText,
    ::testing::Values(SizeCase{"zero", 0, "0 bytes"}, SizeCase{"one", 1, "1 byte"}, SizeCase{"bytes", 999, "999 bytes"},
                      SizeCase{"kilo", 1000, "1.0 kB"}, SizeCase{"kilo_rounded", 1234, "1.2 kB"},
                      SizeCase{"mega", 1234567, "1.2 MB"}, SizeCase{"rolls_over", 999950, "1.0 MB"},
                      SizeCase{"just_below", 999949, "999.9 kB"}, SizeCase{"giga", 3400000000ULL, "3.4 GB"},
                      SizeCase{"largest", UINT64_MAX, "18.4 EB"}),
    [](const auto& info) { return std::string(info.param.name); });

struct PromptCase {
    const char* name;
    std::string label;
    std::string file;
    // No value means the size is unknown, which is different from a known size of 0.
    std::optional<std::uint64_t> size;
    std::string expected;
};

class DownloadPrompt : public ::testing::TestWithParam<PromptCase> {};

TEST_P(DownloadPrompt, NamesTheRealmTheFileAndItsSize) {
    const auto& c = GetParam();
    // The label goes through realm_host first, so the prompt shows the full host, "atlas.vorn" for
    // "atlas".
    EXPECT_EQ(download_prompt(nolt::realm_host(c.label), c.file, c.size), c.expected);
}

// An unknown size drops the comma along with the size, while an empty file still says "0 bytes".
INSTANTIATE_TEST_SUITE_P(Prompts, DownloadPrompt,
                         ::testing::Values(PromptCase{"with_size", "atlas", "report.pdf", 1200000,
                                                      "atlas.vorn wants to save report.pdf, 1.2 MB"},
                                           PromptCase{"unknown_size", "garage", "report.pdf", std::nullopt,
                                                      "garage.vorn wants to save report.pdf"},
                                           PromptCase{"empty_file", "lab", "empty.txt", 0,
                                                      "lab.vorn wants to save empty.txt, 0 bytes"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DownloadRefused, SaysWhatWasDiscarded) {
    const std::string text = nolt::download_refused_text("atlas.vorn", "b.txt");
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with the host and the file.
    EXPECT_EQ(text.rfind("atlas.vorn asked to save b.txt", 0), 0U) << text;
    EXPECT_NE(text.find("nothing was saved"), std::string::npos) << text;
}

}  // namespace
