// The manual pages, the README and the bash completion against what the
// programs really offer: the verbs and options of `nolt-cli --help`, the
// command table, the environment variables the sources and scripts read, the
// tree's modules and folders, and the version. Adding a verb, a command, a
// variable, a module or a folder without documenting it fails here, and so
// does a copy of the version that differs from the project's.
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
#include "defaults.h"
#include "json.h"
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

// The README's section under "## `heading`", up to the next "## ".
std::string readme_section(const std::string& heading) {
    const std::string readme = testing::read_file(kSource / "README.md");
    const std::size_t start = readme.find("\n## " + heading + "\n");
    if (start == std::string::npos) {
        ADD_FAILURE() << "the README has no section " << heading;
        return "";
    }
    const std::size_t end = readme.find("\n## ", start + 1);
    return readme.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Every `code` span of `text`.
Names code_spans(const std::string& text) {
    static const std::regex code("`([^`]+)`");
    Names spans;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), code); it != std::sregex_iterator(); ++it) {
        spans.insert((*it)[1]);
    }
    return spans;
}

// Every file below `folder`, skipping dependencies and build output.
std::vector<fs::path> files_below(const fs::path& folder) {
    std::vector<fs::path> found;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory() && (name == "node_modules" || name == "dist" || name.starts_with("build"))) {
            it.disable_recursion_pending();
        } else if (it->is_regular_file()) {
            found.push_back(it->path());
        }
    }
    return found;
}

bool has_extension(const fs::path& file, std::initializer_list<std::string_view> extensions) {
    const std::string extension = file.extension().string();
    return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

// A shell script: "*.sh", or no extension and a "#!" line naming a shell.
bool is_shell_script(const fs::path& file) {
    if (has_extension(file, {".sh"})) return true;
    if (file.has_extension()) return false;
    const std::string text = testing::read_file(file);
    const std::string first_line = text.substr(0, text.find('\n'));
    return first_line.starts_with("#!") && first_line.ends_with("sh");
}

struct VariableReads {
    std::vector<std::string> folders;  // below the source tree
    bool (*takes)(const fs::path& file);
    std::regex read;  // its first matched group is the variable's name
};

// Where the code reads its environment, by language: the C++ readers with a
// literal name (the native tests' own scratch variables, in tests/, aside);
// `process.env.NAME` in scripts, tests and the interface's build; in shell
// scripts, the project's own prefixes (their other upper-case names are
// mostly the scripts' own locals), arrays aside.
const std::vector<VariableReads>& variable_reads() {
    static const std::vector<VariableReads> reads = {
        {{"src", "tools", "fuzz", "bench"},
         [](const fs::path& file) {
             return has_extension(file, {".cpp", ".h"});
         },
         std::regex(R"re(\b(?:env_text|env_flag|getenv|g_getenv)\s*\(\s*"([A-Za-z_][A-Za-z0-9_]*)")re")},
        {{"ui", "tests", "tools", "bench", "scripts"},
         [](const fs::path& file) {
             return has_extension(file, {".mjs", ".js", ".ts", ".tsx"});
         },
         std::regex(R"re(process\.env(?:\.([A-Za-z_][A-Za-z0-9_]*)|\[['"]([A-Za-z_][A-Za-z0-9_]*)['"]\]))re")},
        {{"scripts", "tests", "bench"},
         is_shell_script,
         std::regex(R"re(\$\{?((?:NOLT|VORN|FUZZ)_[A-Z0-9_]+)(?![A-Z0-9_[]))re")},
    };
    return reads;
}

// Every variable read, with a file that reads it.
std::map<std::string, std::string> variables_read() {
    std::map<std::string, std::string> found;
    for (const VariableReads& reads : variable_reads()) {
        for (const std::string& folder : reads.folders) {
            for (const fs::path& file : files_below(kSource / folder)) {
                if (!reads.takes(file)) continue;
                const std::string text = testing::read_file(file);
                for (auto it = std::sregex_iterator(text.begin(), text.end(), reads.read); it != std::sregex_iterator();
                     ++it) {
                    const std::string name = (*it)[1].matched ? (*it)[1].str() : (*it)[2].str();
                    // PATH is only passed on, lengthened, to the programs a test starts.
                    if (name != "PATH") found.emplace(name, fs::relative(file, kSource).generic_string());
                }
            }
        }
    }
    return found;
}

TEST(Readme, ListsEveryEnvironmentVariableTheCodeReads) {
    const std::map<std::string, std::string> read = variables_read();
    // One of each kind of reader, so that a reader the patterns no longer
    // see cannot pass unnoticed.
    for (const char* name : {"VORN_REGISTRY_URL", "NOLT_TRACE", "NOLT_AUTOMATION", "NOLT_CHROMIUM", "NOLT_BUILD_DIR",
                             "FUZZ_SECONDS", "VITE_NOLT_REGISTRY_BASE", "NOLT_DISPLAY_TESTS"}) {
        ASSERT_TRUE(read.contains(name)) << name << " is no longer found being read";
    }
    const Names listed = code_spans(readme_section("Environment"));
    for (const auto& [name, file] : read) {
        EXPECT_TRUE(listed.contains(name)) << name << " (read in " << file << ") is missing from the README";
    }
}

// The rows of the tables in `section`: the code spans of each row's first
// cell, and those of the rest of the row.
struct Row {
    Names first;
    Names rest;
};

std::vector<Row> table_rows(const std::string& section) {
    std::vector<Row> rows;
    for (const std::string& line : lines_of(section)) {
        if (!line.starts_with("| `")) continue;
        const std::size_t end = line.find(" |", 2);
        rows.push_back({code_spans(line.substr(0, end)), code_spans(line.substr(end))});
    }
    return rows;
}

// The folders directly in `folder`, skipping dependencies, build output and
// hidden ones.
Names folders_in(const fs::path& folder) {
    Names names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_directory() || name.starts_with(".") || name.starts_with("build") || name == "node_modules" ||
            name.starts_with("dist") || name == "e2e-out") {
            continue;
        }
        names.insert(name);
    }
    return names;
}

// A folder `name` of `parent` ("ui/") is documented by a row of its own
// ("ui/hooks/") or by its name in the row of its parent.
bool documents_folder(const std::vector<Row>& rows, const std::string& parent, const std::string& name) {
    return std::any_of(rows.begin(), rows.end(), [&](const Row& row) {
        return row.first.contains(parent + name + "/") || (row.first.contains(parent) && row.rest.contains(name));
    });
}

TEST(Readme, LayoutNamesEveryModuleAndFolder) {
    const std::vector<Row> rows = table_rows(readme_section("Layout"));
    ASSERT_FALSE(rows.empty());

    Names modules;
    for (const auto& entry : fs::directory_iterator(kSource / "src")) {
        if (has_extension(entry.path(), {".h", ".cpp"})) modules.insert(entry.path().stem().string());
    }
    ASSERT_TRUE(modules.contains("registry_records"));
    for (const std::string& module : modules) {
        const bool listed = std::any_of(rows.begin(), rows.end(), [&](const Row& row) {
            return row.first.contains(module) || (row.first.contains("src/") && row.rest.contains(module));
        });
        EXPECT_TRUE(listed) << "src/" << module << " is missing from the README's layout";
    }

    for (const std::string parent : {"", "src/", "src/shell/", "ui/", "tools/", "tests/"}) {
        const Names folders = folders_in(kSource / parent);
        ASSERT_FALSE(folders.empty()) << parent;
        for (const std::string& name : folders) {
            EXPECT_TRUE(documents_folder(rows, parent, name))
                << parent << name << "/ is missing from the README's layout";
        }
    }
}

// "MAJOR.MINOR.PATCH" of a version text, as numbers.
std::optional<std::array<int, 3>> version_numbers(const std::string& text) {
    static const std::regex form(R"((\d+)\.(\d+)\.(\d+))");
    std::smatch m;
    if (!std::regex_match(text, m, form)) return std::nullopt;
    return std::array<int, 3>{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3])};
}

// project() in CMakeLists.txt writes the version; the build hands it on
// whole and in parts. npm insists on its own copy in the interface's
// package files, which must say the same.
TEST(Version, EveryCopyIsTheProjectVersion) {
    const std::string version(kVersion);
    ASSERT_EQ(version_numbers(version),
              (std::array<int, 3>{NOLT_VERSION_MAJOR, NOLT_VERSION_MINOR, NOLT_VERSION_PATCH}))
        << version;

    const auto package = parse_json(testing::read_file(kSource / "ui" / "package.json"));
    ASSERT_TRUE(package) << package.error();
    EXPECT_EQ(package->value("version", ""), version) << "ui/package.json";

    const auto lock = parse_json(testing::read_file(kSource / "ui" / "package-lock.json"));
    ASSERT_TRUE(lock) << lock.error();
    EXPECT_EQ(lock->value("version", ""), version) << "ui/package-lock.json";
    EXPECT_EQ(lock->value(Json::json_pointer("/packages//version"), ""), version)
        << "ui/package-lock.json, packages[\"\"]";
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
