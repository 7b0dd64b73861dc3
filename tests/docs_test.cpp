// The manual pages and the bash completion against what the programs really
// offer: the verbs and options of `nolt-cli --help`, the command table, and
// the environment variables the sources read. Adding a verb, a command or a
// variable without documenting it fails here.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commands.h"
#include "test_support.h"

namespace nolt {
namespace {

namespace fs = std::filesystem;
using Names = std::set<std::string>;

const fs::path kSource = NOLT_SOURCE_DIR;

std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char ch : s) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return q + "'";
}

// Standard output of `command` run by sh; fails the test on a non-zero exit.
std::string capture(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), 0) << command;
    return out;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The help text's block under `heading` ("Verbs:"): the first word of each
// indented line up to the next blank line.
Names help_block(const std::string& help, const std::string& heading) {
    Names names;
    bool inside = false;
    for (const std::string& line : lines_of(help)) {
        if (line == heading) {
            inside = true;
        } else if (inside && line.empty()) {
            break;
        } else if (inside) {
            std::istringstream words(line);
            std::string first;
            words >> first;
            names.insert(first);
        }
    }
    return names;
}

// The entry lines of a manual page's section: the lines of `# SECTION` that
// begin with a bold term, as scdoc writes a definition list.
std::vector<std::string> section_entries(const std::string& page, const std::string& section) {
    std::vector<std::string> entries;
    bool inside = false;
    for (const std::string& line : lines_of(page)) {
        if (line.starts_with("# ")) {
            inside = line == "# " + section;
        } else if (inside && line.starts_with("*")) {
            entries.push_back(line);
        }
    }
    return entries;
}

// Every bold term of the entries ("*-h*, *--help*" gives both).
Names bold_terms(const std::vector<std::string>& entries, bool first_only) {
    static const std::regex bold(R"(\*([^*\s]+)\*)");
    Names names;
    for (const std::string& entry : entries) {
        for (auto it = std::sregex_iterator(entry.begin(), entry.end(), bold); it != std::sregex_iterator(); ++it) {
            names.insert((*it)[1]);
            if (first_only) break;
        }
    }
    return names;
}

std::string manual(const std::string& name) { return testing::read_file(kSource / "docs" / (name + ".1.scd")); }

Names table_commands() {
    Names names;
    for (const CommandSpec& spec : command_table()) names.emplace(spec.name);
    return names;
}

class CliManual : public ::testing::Test {
protected:
    std::string help = capture(shell_quote(NOLT_CLI_PATH) + " --help");
    std::string page = manual("nolt-cli");
};

TEST_F(CliManual, DocumentsEveryVerbAndOptionOfTheHelp) {
    const Names verbs = help_block(help, "Verbs:");
    ASSERT_TRUE(verbs.contains("call")) << help;
    EXPECT_EQ(bold_terms(section_entries(page, "VERBS"), true), verbs);

    const Names documented = bold_terms(section_entries(page, "OPTIONS"), false);
    for (const std::string& option : help_block(help, "Options:")) {
        EXPECT_TRUE(documented.contains(option)) << option << " is in --help but not in the manual";
    }
}

TEST_F(CliManual, DocumentsEveryCommandWithItsArgumentKeys) {
    std::map<std::string, std::string> entries;  // command name -> its entry line
    Names documented;
    for (const std::string& entry : section_entries(page, "COMMANDS")) {
        const std::string name = *bold_terms({entry}, true).begin();
        entries.emplace(name, entry);
        documented.insert(name);
    }
    EXPECT_EQ(documented, table_commands());
    for (const CommandSpec& spec : command_table()) {
        const auto entry = entries.find(std::string(spec.name));
        if (entry == entries.end()) continue;  // reported above
        const std::string& line = entry->second;
        for (const ArgSpec& arg : spec.args) {
            EXPECT_NE(line.find("\"" + std::string(arg.key) + "\""), std::string::npos)
                << spec.name << " takes " << arg.key << ": " << line;
        }
        if (spec.args.empty()) {
            EXPECT_NE(line.find(" {}"), std::string::npos) << spec.name << " takes no arguments: " << line;
        }
    }
}

// The NOLT_ and VORN_ variables named in the sources (tests aside): the
// shell's belong in nolt(1), the core's and the CLI's in both pages.
TEST(Manuals, DocumentEveryEnvironmentVariableTheProgramsRead) {
    static const std::regex quoted(R"re("((?:NOLT|VORN)_[A-Z0-9_]+)")re");
    Names shell_vars;
    Names shared_vars;
    for (const auto& file : fs::recursive_directory_iterator(kSource / "src")) {
        const fs::path relative = fs::relative(file.path(), kSource / "src");
        if (!file.is_regular_file() || relative.generic_string().find("tests/") != std::string::npos) continue;
        const std::string text = testing::read_file(file.path());
        Names& into = *relative.begin() == "shell" ? shell_vars : shared_vars;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), quoted); it != std::sregex_iterator(); ++it) {
            into.insert((*it)[1]);
        }
    }
    ASSERT_TRUE(shared_vars.contains("VORN_REGISTRY_URL"));
    ASSERT_TRUE(shell_vars.contains("NOLT_AUTOMATION"));

    const Names in_nolt = bold_terms(section_entries(manual("nolt"), "ENVIRONMENT"), false);
    const Names in_cli = bold_terms(section_entries(manual("nolt-cli"), "ENVIRONMENT"), false);
    for (const std::string& name : shell_vars) EXPECT_TRUE(in_nolt.contains(name)) << name << " missing from nolt(1)";
    for (const std::string& name : shared_vars) {
        EXPECT_TRUE(in_nolt.contains(name)) << name << " missing from nolt(1)";
        EXPECT_TRUE(in_cli.contains(name)) << name << " missing from nolt-cli(1)";
    }
}

// What bash offers after the typed words (the last one being completed).
Names complete(const std::vector<std::string>& words) {
    std::string array;
    for (const std::string& word : words) array += " " + shell_quote(word);
    const std::string script = "source " + shell_quote((kSource / "src/cli/completion.bash").string()) +
                               "; COMP_WORDS=(nolt-cli" + array + "); COMP_CWORD=" + std::to_string(words.size()) +
                               "; _nolt_cli; printf '%s\\n' \"${COMPREPLY[@]}\"";
    Names offered;
    for (const std::string& line : lines_of(capture("bash -c " + shell_quote(script)))) {
        if (!line.empty()) offered.insert(line);
    }
    return offered;
}

TEST(CliCompletion, OffersVerbsOptionsAndCommandNames) {
    const std::string help = capture(shell_quote(NOLT_CLI_PATH) + " --help");
    const Names commands = table_commands();
    Names light_or_list;
    for (const std::string& name : commands) {
        if (name.starts_with("li")) light_or_list.insert(name);
    }
    struct Case {
        std::string name;
        std::vector<std::string> words;
        Names offered;
    };
    const std::vector<Case> cases = {
        {"every verb of --help first", {""}, help_block(help, "Verbs:")},
        {"every option of --help", {"-"}, help_block(help, "Options:")},
        {"a verb by its start", {"wal"}, {"wallet-info"}},
        {"the command table after call", {"call", ""}, commands},
        {"commands by their start, options skipped", {"--pretty", "call", "li"}, light_or_list},
        {"nothing for an operand", {"navigate", "gar"}, {}},
        {"nothing for the JSON arguments", {"call", "normalize_url", ""}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(complete(c.words), c.offered);
    }
}

}  // namespace
}  // namespace nolt
