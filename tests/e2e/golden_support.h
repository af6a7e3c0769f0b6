// Golden files: what the real QUILLABY produced once, kept under tests/golden/ and compared byte
// for byte. With QUILL_REGENERATE_GOLDEN=1 in the environment a test rewrites each golden file
// that differs from what the program produces now, and still fails, showing where it differs:
// a change is only ever taken by hand, once the difference (and git diff tests/golden) has been
// read, and the run without the setting passes.
//
// The program runs in STDIO mode on pipes: its standard output is exactly what the caller gets,
// with nothing of the local console in it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "testing/host_fixture.h"
#include "testing/piped_program.h"
#include "testing/pty_terminal.h"

namespace quill::testing {

// QUILL_GOLDEN_DIR=<directory> in the environment compares with the golden files there instead.
inline std::string GoldenPath(std::string_view relative) {
  const char* directory = std::getenv("QUILL_GOLDEN_DIR");
  return (directory != nullptr ? std::string(directory)
                               : std::string(QUILL_SOURCE_DIR) + "/tests/golden") +
         "/" + std::string(relative);
}

inline bool RegeneratingGolden() {
  const char* value = std::getenv("QUILL_REGENERATE_GOLDEN");
  return value != nullptr && std::string_view(value) == "1";
}

// The file's bytes; nothing where there is no such file.
inline std::optional<std::string> GoldenFile(std::string_view relative) {
  std::ifstream in(GoldenPath(relative), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

inline std::string ReadGolden(std::string_view relative) {
  std::optional<std::string> content = GoldenFile(relative);
  if (!content) ADD_FAILURE() << "no golden file " << GoldenPath(relative);
  return content.value_or("");
}

// Bytes as C string escapes, for failure messages.
inline std::string Escaped(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\') {
      text += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      text += c;
    } else if (byte == '\n') {
      text += "\\n\n";  // a line break in the message too, so that it reads as the screen does
    } else {
      text += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
    }
  }
  return text;
}

// Where the bytes differ from the golden file's: the first byte that differs, with what comes
// before it.
inline std::string GoldenDifference(std::string_view expected, std::string_view actual) {
  size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  const size_t from = at > 300 ? at - 300 : 0;
  std::ostringstream text;
  text << actual.size() << " bytes, the golden file has " << expected.size()
       << "; the first difference is at byte " << at << ".\nBoth before it:\n"
       << Escaped(expected.substr(from, at - from)) << "\nThe golden file goes on:\n"
       << Escaped(expected.substr(at, 200)) << "\nThe program wrote:\n"
       << Escaped(actual.substr(at, 200));
  return text.str();
}

// Compares the bytes with the golden file. When regenerating, a file that differs is rewritten
// and the test fails all the same, with the difference.
inline void ExpectGolden(std::string_view relative, std::string_view actual) {
  const std::optional<std::string> expected = GoldenFile(relative);
  if (expected == actual) return;
  const std::string difference =
      expected ? GoldenDifference(*expected, actual) : "there was no golden file";
  if (!RegeneratingGolden()) {
    ADD_FAILURE() << relative << ": " << difference;
    return;
  }
  std::filesystem::create_directories(std::filesystem::path(GoldenPath(relative)).parent_path());
  std::ofstream out(GoldenPath(relative), std::ios::binary | std::ios::trunc);
  out.write(actual.data(), static_cast<std::streamsize>(actual.size()));
  EXPECT_TRUE(out.good()) << "cannot write " << GoldenPath(relative);
  ADD_FAILURE() << relative << " rewritten from what the program wrote now, which it did not "
                << "hold: read the difference and git diff tests/golden before taking it, then "
                << "run again without QUILL_REGENERATE_GOLDEN.\n"
                << difference;
}

// The host game's and the program's files every golden run starts from, in tests/golden/host/:
// player.dat with three players (0: a man at Level 2 with 100,000 gold and 5,000 in the bank, one
// gem, no animal, no outfit; 1: a woman at Level 4 with 777 gold, a Hunting Dog, outfit 3 and a
// horse; 2: a man at Level 1 with 5 gold), their bank.dat records (record 0 holds 29,990 hit
// points, close to the ceiling), a names.txt of one kid name, so that the draw's seed does not
// show, and a lognow.txt with one line. The run is for the player of record `player`.
inline void UseGoldenHost(HostFixture& host, int player) {
  host.WriteFile("host/player.dat", ReadGolden("host/player.dat"));
  host.WriteFile("program/bank.dat", ReadGolden("host/bank.dat"));
  host.WriteFile("program/names.txt", ReadGolden("host/names.txt"));
  host.WriteFile("host/lognow.txt", ReadGolden("host/lognow.txt"));
  host.WriteNodeInfo(player, "Tester");
  host.WriteFile("host/node1.dat", "STDIO\r\nCHARSET CP437\r\nANSI ON\r\n");
}

// What one run sent.
struct GoldenRun {
  std::string Output;     // standard output: what the caller got
  std::string Log;        // standard error: the local log
  size_t LastStepAt = 0;  // where the output after the last step begins
  int ExitCode = -1;
};

// True once the output after `from` shows a prompt, so that the program waits for a key: a
// choice ("[G]:"), an amount ("[1 = All]>") or <MORE>.
inline bool PromptShownAfter(const std::string& output, size_t from) {
  for (std::string_view marker : {"]:", "]>", "MORE"}) {
    if (output.find(marker, from) != std::string::npos) return true;
  }
  return false;
}

// Runs QUILLABY for node 1 and sends each step's keys once the program waits for a key, the
// first at the entrance's prompt. After the last step, once the program waits again or has
// ended, its input is closed: a program still running drops the line there. The steps are sent
// one by one so that a run that goes astray stops at the step where it did.
inline GoldenRun RunOnPipes(HostFixture& host, const std::vector<std::string>& steps) {
  PipedProgram program(ProgramCommand({InstallBinary(host.ProgramDir()), "1", host.HostDir()}),
                       host.Root());
  GoldenRun run;
  const auto waiting = [&run](const std::string& output) {
    return PromptShownAfter(output, run.LastStepAt);
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    if (!program.WaitUntil(waiting)) {
      ADD_FAILURE() << "no prompt before step " << i << " (" << Escaped(steps[i])
                    << "); the program wrote after the step before:\n"
                    << Escaped(program.Output().substr(run.LastStepAt));
      break;
    }
    run.LastStepAt = program.Output().size();
    program.Send(steps[i]);
  }
  program.WaitUntil(waiting);
  program.CloseInput();
  run.ExitCode = program.WaitExit();
  run.Output = program.Output();
  run.Log = program.Log();
  return run;
}

}  // namespace quill::testing
