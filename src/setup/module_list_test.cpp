/*
 * Checks how the module's entry is put into and taken out of the host game's list, first on
 * strings and then on real files. Registered and Removed chain parsing, the change and formatting,
 * so the tables of cases compare whole file contents byte for byte. The file tests go through
 * ModuleListPath, ReadModuleList and WriteModuleList in a fresh host directory, and cover the
 * file's identity, its upper-case name and a failed read.
 */
#include "setup/module_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "base/program_end.h"
#include "hostfiles/checked_file.h"
#include "testing/host_fixture.h"
#include "testing/system_env.h"

namespace quill {
namespace {

using namespace std::string_literals;

constexpr std::string_view kProgramDir = "/opt/quill";
constexpr std::string_view kHostPath = "/srv/keld/";
// Spelled out instead of built with EntryCommandLine and kModuleTitle, so that a change to either
// shows up as a failing test.
const std::string kEntry =
    "/opt/quill/QUILLABY * /srv/keld/\r\n`%The `4Ashen Wyrm `%Quillabyrne\r\n";

// Forty lines, one of them 300 characters long.
std::string LongList() {
  std::string content;
  for (int i = 0; i < 40; ++i) {
    // The long line stands in the middle of the list, at index 17, so a cut or a split there would
    // also show in the lines after it.
    content += i == 17 ? std::string(300, 'x') : "line " + std::to_string(i);
    content += "\r\n";
  }
  return content;
}

// The registration and the removal as the setup screen does them, from file content to file
// content; nothing when the list is left alone.
std::optional<std::string> Registered(std::string_view content) {
  // An empty result is passed on as it is, which lets a case tell a list left alone from one
  // rewritten with equal content.
  const std::optional<ModuleList> lines =
      ListWithEntry(ParseModuleList(content), EntryCommandLine(kProgramDir, kHostPath));
  if (!lines) return std::nullopt;
  return FormatModuleList(*lines);
}

std::optional<std::string> Removed(std::string_view content) {
  const std::optional<ModuleList> lines = ListWithoutEntry(ParseModuleList(content));
  if (!lines) return std::nullopt;
  return FormatModuleList(*lines);
}

TEST(ModuleListTest, EntryCommandLine) {
  EXPECT_EQ(EntryCommandLine(kProgramDir, kHostPath), "/opt/quill/QUILLABY * /srv/keld/");
}

// Empty content parses to one empty line, which is why the entry follows a leading CR LF in the
// first case. LF line ends come back as CR LF, since only the line's own bytes are kept. The case
// with a zero byte needs the s suffix: a plain literal would end at the \0 when made into a
// string.
TEST(ModuleListTest, RegistrationAppendsTheEntryAndKeepsEveryOtherByte) {
  const struct {
    const char* Name;
    std::string Before;
    std::optional<std::string> After;  // nothing: left alone
  } cases[] = {
      {"empty list", "", "\r\n" + kEntry},
      {"only a line end", "\r\n", "\r\n" + kEntry},
      {"other modules", "/doors/ONE * /k/\r\n`2One\r\n", "/doors/ONE * /k/\r\n`2One\r\n" + kEntry},
      {"last line without line end", "A\r\nB", "A\r\nB\r\n" + kEntry},
      {"last line ending in a lone CR", "A\r\nB\r", "A\r\nB\r\n" + kEntry},
      {"LF line ends", "A\nB\n", "A\r\nB\r\n" + kEntry},
      {"blank lines inside", "A\r\n\r\n\r\nB\r\n", "A\r\n\r\n\r\nB\r\n" + kEntry},
      {"bytes kept as they are", "\xEF\xEF\t \x01\ry\0z  \r\n"s,
       "\xEF\xEF\t \x01\ry\0z  \r\n"s + kEntry},
      {"lower-case name is not the mark", "c:\\doors\\quillaby.exe\r\n",
       "c:\\doors\\quillaby.exe\r\n" + kEntry},
      {"forty lines, one of 300 characters", LongList(), LongList() + kEntry},
      {"entry already there", "A\r\n" + kEntry + "B\r\n", std::nullopt},
      {"mark inside any line", "A\r\nsee xQUILLABYx here\r\nB", std::nullopt},
      {"mark on the last line", "A\r\nQUILLABY", std::nullopt},
  };
  // The case's name is added to the message because all the cases fail on this same line.
  for (const auto& c : cases) EXPECT_EQ(Registered(c.Before), c.After) << c.Name;
}

// Removal goes by position, not by content: the line after the mark is dropped even when it is no
// title. With the mark on the only line, no lines remain and the content becomes empty, without
// even a line end.
TEST(ModuleListTest, RemovalTakesTheLastEntryAndTheLineAfterIt) {
  const struct {
    const char* Name;
    std::string Before;
    std::optional<std::string> After;  // nothing: no entry
  } cases[] = {
      {"no entry", "A\r\nB\r\n", std::nullopt},
      {"empty list", "", std::nullopt},
      {"entry at the end", "A\r\n" + kEntry, "A\r\n"},
      {"entry between others", "A\r\n" + kEntry + "B\r\nC", "A\r\nB\r\nC\r\n"},
      {"later of two entries", "/a/QUILLABY * /1/\r\nT1\r\nB\r\n/b/QUILLABY * /2/\r\nT2\r\nC\r\n",
       "/a/QUILLABY * /1/\r\nT1\r\nB\r\nC\r\n"},
      {"entry on the last line goes alone", "A\r\nB\r\nx QUILLABY", "A\r\nB\r\n"},
      {"entry on the only line", "QUILLABY\r\n", ""},
      {"the line after goes whatever it holds", "QUILLABY\r\nnot a title\r\nB\r\n", "B\r\n"},
      {"long list kept whole", LongList() + kEntry, LongList()},
  };
  for (const auto& c : cases) EXPECT_EQ(Removed(c.Before), c.After) << c.Name;
}

TEST(ModuleListTest, SecondRemovalTakesTheOtherEntryAndAThirdFindsNone) {
  const std::string list = "/a/QUILLABY * /1/\r\nT1\r\nB\r\n/b/QUILLABY * /2/\r\nT2\r\n";
  const std::optional<std::string> once = Removed(list);
  // Asserted, not just expected, because the next step dereferences it.
  ASSERT_TRUE(once);
  const std::optional<std::string> twice = Removed(*once);
  EXPECT_EQ(twice, "B\r\n");
  // value_or keeps this line from reading an empty optional if the check above has failed.
  EXPECT_EQ(Removed(twice.value_or("")), std::nullopt);
}

TEST(ModuleListTest, ParsedLinesHoldTheirBytesWithoutLineEnds) {
  EXPECT_EQ(ParseModuleList(""), ModuleList{""});
  // Only the CR directly before an LF counts as part of a line end. The two CRs between b and c
  // therefore stay, and the two LFs in a row give an empty line.
  EXPECT_EQ(ParseModuleList("a\r\n\nb\r\rc"), (ModuleList{"a", "", "b\r\rc"}));
  EXPECT_EQ(ParseModuleList("a\r\n\r\n"), (ModuleList{"a", ""}));
}

TEST(ModuleListFileTest, RewriteIsInPlaceAndComplete) {
  testing::SystemEnv system;
  CheckedFiles checked(system.RunEnv);
  testing::HostFixture host;
  host.WriteFile("host/3rdparty.dat", "A\r\nB");
  // A hard link gives the same file a second name. Had the writer made a new file and renamed it
  // over the old one, the alias would still show the old content.
  ASSERT_EQ(::link(host.Path("host/3rdparty.dat").c_str(), host.Path("host/alias").c_str()), 0);
  const std::string path = ModuleListPath(system.Files, host.HostDir());
  ModuleList lines = ReadModuleList(checked, path);
  EXPECT_EQ(lines, (ModuleList{"A", "B"}));
  // 70000 characters are more than a 16-bit length can count (65535), so a line cut or wrapped at
  // that size would show.
  lines.emplace_back(std::string(70000, 'y'));
  WriteModuleList(checked, path, lines);
  // The same file, not a new one under the old name.
  const std::string expected = "A\r\nB\r\n" + std::string(70000, 'y') + "\r\n";
  // Read through the link: new content here proves that the original file itself was written.
  EXPECT_EQ(host.ReadFile("host/alias"), expected);
  EXPECT_EQ(host.ReadFile("host/3rdparty.dat"), expected);
}

TEST(ModuleListFileTest, UpperCaseListNameIsUsed) {
  testing::SystemEnv system;
  CheckedFiles checked(system.RunEnv);
  testing::HostFixture host;
  host.WriteFile("host/3RDPARTY.DAT", "A\r\n");
  const std::string path = ModuleListPath(system.Files, host.HostDir());
  // The path must carry the name as it is on disk, not the lower-case one that was asked for.
  EXPECT_EQ(path, host.HostDir() + "3RDPARTY.DAT");
  WriteModuleList(checked, path, {"A", "B"});
  EXPECT_EQ(host.ReadFile("host/3RDPARTY.DAT"), "A\r\nB\r\n");
  // On a file system that respects case, writing to the lower-case name would have left a second
  // list beside the real one.
  EXPECT_FALSE(host.Exists("host/3rdparty.dat"));
}

TEST(ModuleListFileTest, ReadFailureIsTheRunTimeError) {
  testing::SystemEnv system;
  CheckedFiles checked(system.RunEnv);
  testing::HostFixture host;
  // The fixture's directory is there but the list was never written, so it is the open that fails.
  const std::string missing = host.Path("host/3rdparty.dat");
  ::testing::internal::CaptureStderr();
  // RunProgram turns the run-time error into an exit code, here 2, so the failure can be checked
  // without ending the test program.
  EXPECT_EQ(RunProgram([&](ExitProcedures&) { ReadModuleList(checked, missing); }), 2);
  // rfind with position 0 can match only at the very start, so this checks that the message begins
  // with the error number; the rest is left open.
  EXPECT_EQ(::testing::internal::GetCapturedStderr().rfind("Runtime error 2 at ", 0), 0u);
}

}  // namespace
}  // namespace quill
