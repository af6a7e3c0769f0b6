// The manual pages keep up with the programs: every command word and option that a program's
// --help names (CONFIG, --json, -h...) is in its page's synopsis, as groff renders it.
#include <algorithm>
#include <regex>
#include <sstream>

#include "e2e_support.h"

namespace quill::testing {
namespace {

// The words of the usage lines that a sysop types as they are: options, and a command word in
// capitals after the program's name.
std::vector<std::string> TypedWords(const std::string& help, const std::string& program) {
  std::vector<std::string> words;
  std::istringstream lines(help);
  bool usage = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("usage: ")) usage = true;
    if (!usage) continue;
    std::istringstream tokens(line);
    std::string previous;
    for (std::string token; tokens >> token; previous = token) {
      token = std::regex_replace(token, std::regex("^[\\[(]+|[\\])]+$"), "");
      const bool option = std::regex_match(token, std::regex("--?[a-z][a-z-]*"));
      const bool command = previous == program && std::regex_match(token, std::regex("[A-Z]{2,}"));
      if (option || command) words.push_back(token);
    }
    if (line.find(program) == std::string::npos) break;  // the text after the usage lines
  }
  return words;
}

std::string Synopsis(const std::string& page) {
  PipedProgram groff({"/bin/sh", "-c", "exec groff -man -Tascii -P-cbou \"$0\"", page}, "/");
  EXPECT_EQ(groff.WaitExit(), 0) << groff.Log();
  const std::string& text = groff.Output();
  const size_t start = text.find("\nSYNOPSIS\n");
  const size_t end = text.find("\nDESCRIPTION\n");
  if (start == std::string::npos || end == std::string::npos) return "";  // no synopsis
  return text.substr(start, end - start);
}

TEST(ManPages, EverySynopsisNamesWhatHelpNames) {
  struct Case {
    const char* Program;
    const char* Named;  // a word the usage lines surely name: they were read
  };
  const Case cases[] = {
      {"QUILLABY", "CONFIG"}, {"quill-records", "--new-game"}, {"make-sample-keld", nullptr}};
  HostFixture host;
  for (const Case& c : cases) {
    PipedProgram help({InstallProgram(host.ProgramDir(), c.Program), "--help"}, host.Root());
    ASSERT_EQ(help.WaitExit(), 0) << c.Program << help.Log();
    const std::vector<std::string> words = TypedWords(help.Output(), c.Program);
    if (c.Named != nullptr) {
      EXPECT_NE(std::find(words.begin(), words.end(), c.Named), words.end())
          << c.Program << ": " << help.Output();
    }
    const std::string synopsis =
        Synopsis(std::string(QUILL_SOURCE_DIR) + "/docs/man/" + c.Program + ".1");
    ASSERT_NE(synopsis.find(std::string(c.Program) + " "), std::string::npos)
        << c.Program << ": no synopsis\n"
        << synopsis;
    for (const std::string& word : words) {
      // The word whole, bracketed or not (the words are letters and hyphens).
      EXPECT_TRUE(std::regex_search(synopsis, std::regex("[ [|]" + word + "([ ]|]|\n)")))
          << c.Program << ": the synopsis lacks " << word << "\n"
          << synopsis;
    }
  }
}

}  // namespace
}  // namespace quill::testing
