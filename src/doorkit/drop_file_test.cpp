/*
 * Runs the drop file parser over sample files of the three formats and compares what comes back,
 * as text, with what is wanted. One table of good files serves three tests: they parse its entries
 * whole, parse them cut short at successive lengths, and write the first entry to disk to be read
 * back by name. Parsed results and expectations go through the same formatter, so a mismatch shows
 * up as a differing line of text. Faults are checked by the exact wording of their message. The
 * tests that go through ReadDropFile use real files, written by the fixture or kept in the source
 * tree.
 */
#include "doorkit/drop_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "testing/host_fixture.h"

namespace quill {
namespace {

// The lines joined, each ended by `end`.
std::string Join(std::initializer_list<std::string_view> lines, std::string_view end = "\n") {
  // The last line gets its end too, so n lines give n line ends; the line count test relies on
  // this.
  std::string text;
  // The parentheses make both appends act on text. Without them the line, a constant view, would
  // be the target of the second append, which does not compile.
  for (const std::string_view line : lines) (text += line) += end;
  return text;
}

// One line per field, so that a failing case shows what differs.
std::string Describe(const std::optional<DropFileInfo>& info) {
  // A refusal becomes a text that no Expected can produce, so a table case whose file is refused
  // fails on the comparison instead of reading an empty optional.
  if (!info) return "nothing";
  // An absent number shows as "-" and not as 0, because the two mean different things: comm type 0
  // is a local caller, while a missing one says nothing about the caller.
  auto number = [](std::optional<int> n) { return n ? std::to_string(*n) : "-"; };
  // The quotes make an empty name, or a blank left at either end of one, visible in a failure.
  return "alias \"" + info->Alias + "\"\nreal name \"" + info->RealName + "\"\nseconds " +
         number(info->SecondsLeft) + "\nansi " + (info->Ansi ? (*info->Ansi ? "on" : "off") : "-") +
         "\nnode \"" + info->Node + "\"\ncomm type " + number(info->CommType) + "\nhandle " +
         number(info->CommHandle);
}

// Holds the fields in the order the cases' braces fill them, by position. Alias comes before
// RealName and both are strings, so swapping them in a case still compiles and only shows up as a
// failing comparison.
struct Expected {
  std::string Alias, RealName;
  std::optional<int> SecondsLeft;
  std::optional<bool> Ansi;
  std::string Node;
  std::optional<int> CommType, CommHandle;
};

// Turns the expectation into a DropFileInfo and hands it to the other overload, so that both sides
// of a comparison are formatted by the same code. A field added to DropFileInfo has to be added to
// Expected, to this conversion and to the formatter, or the tests do not compare it.
std::string Describe(const Expected& e) {
  return Describe(
      DropFileInfo{e.Alias, e.RealName, e.SecondsLeft, e.Ansi, e.Node, e.CommType, e.CommHandle});
}

// FileName is what the parser is given and may have directories in front; its last component
// selects the format. Name only labels failures.
struct DropCase {
  const char* Name;
  const char* FileName;
  std::string Content;
  Expected Wanted;
};

// A DOOR.SYS of the 52-line form as Wildcat-era writers produce it, dates with four-digit years.
const std::string kDoorSys52 = Join({"COM1:",
                                     "38400",
                                     "8",
                                     "3",
                                     "38400",
                                     "Y",
                                     "Y",
                                     "Y",
                                     "Y",
                                     "Alice Jones",
                                     "Portland, OR",
                                     "503 555-0100",
                                     "503 555-0101",
                                     "",
                                     "50",
                                     "212",
                                     "03/14/2024",
                                     "4500",
                                     "75",
                                     "GR",
                                     "24",
                                     "N",
                                     "1,2,3",
                                     "1",
                                     "12/31/2099",
                                     "17",
                                     "Z",
                                     "0",
                                     "0",
                                     "0",
                                     "9999",
                                     "05/05/1990",
                                     "C:\\WWIV\\DATA",
                                     "C:\\WWIV\\GFILES",
                                     "Sysop",
                                     "Wyrmslayer",
                                     "00:00",
                                     "Y",
                                     "N",
                                     "Y",
                                     "7",
                                     "0",
                                     "03/01/2024",
                                     "14:32",
                                     "13:05",
                                     "99",
                                     "0",
                                     "0",
                                     "0",
                                     "No comment",
                                     "3",
                                     "12"},
                                    "\r\n");

// The older 31-line form, a caller at the BBS's console.
const std::string kDoorSys31 = Join({"COM0:",    "0",         "8",     "1",  "0",  "Y", "N",   "Y",
                                     "Y",        "Sam Sysop", "Local", "",   "",   "",  "255", "1",
                                     "01/01/95", "1800",      "30",    "NG", "25", "Y", "1",   "1",
                                     "01/01/99", "1",         "Z",     "0",  "0",  "0", "0"});

const std::vector<DropCase>& DropCases() {
  static const std::vector<DropCase> cases = {
      {"Synchronet-style DOOR32.SYS, telnet socket handed over, CR LF",
       "DOOR32.SYS",
       Join({"2", "412", "115200", "Synchronet BBS 3.19b", "7", "Bob Smith", "Grimwald", "60", "87",
             "1", "4"},
            "\r\n"),
       {"Grimwald", "Bob Smith", 87 * 60, true, "4", 2, 412}},
      {"Mystic-style DOOR32.SYS with trailing blanks",
       "DOOR32.SYS",
       Join({"2", "5", "38400", "Mystic BBS v1.12 A48", "12", "Carol White   ", "Carolyn\t ", "20",
             "120 ", "1", "2 "},
            "\r\n"),
       {"Carolyn", "Carol White", 7200, true, "2", 2, 5}},
      {"ENiGMA-style DOOR32.SYS: telnet with handle -1, LF ends",
       "DOOR32.SYS",
       Join({"2", "-1", "0", "ENiGMA-BBS", "1", "Dave Black", "NightOwl", "10", "60", "1", "1"}),
       {"NightOwl", "Dave Black", 3600, true, "1", 2, std::nullopt}},
      {"Magicka-style door32.sys in lower case, extra lines",
       "/bbs/node3/door32.sys",
       Join({"2", "7", "38400", "Magicka BBS", "3", "Eve Green", "Emerald", "10", "45", "1", "3",
             "", "extra"}),
       {"Emerald", "Eve Green", 2700, true, "3", 2, 7}},
      {"DOOR32.SYS for a stdio door: comm type 0 with a remote caller",
       "DOOR32.SYS",
       Join({"0", "0", "0", "Synchronet BBS", "9", "Fay Brown", "Fable", "10", "30", "0", "5"}),
       {"Fable", "Fay Brown", 1800, false, "5", 0, 0}},
      {"WWIV-style door32.sys: seconds on line 9, lower-case name",
       "/wwiv/e/1/temp/door32.sys",
       Join({"0", "0", "0", "WWIV 5.9.0.3682", "1", "Wes Wood", "WES", "30", "1200", "1", "1"},
            "\r\n"),
       {"WES", "Wes Wood", 1200, true, "1", 0, 0}},
      {"other writers' minutes stay minutes, however many",
       "DOOR32.SYS",
       Join({"2", "9", "0", "Talisman", "1", "Gil Gray", "Gil", "10", "5400", "1", "1"}),
       {"Gil", "Gil Gray", 5400 * 60, true, "1", 2, 9}},
      {"controls in names and node are removed, a long name cut",
       "DOOR32.SYS",
       Join({"2", "9", "0", "BBS", "1", "\x1b[2JReal",
             "\x1b]0;owned\x07"
             "Ax\x9b" +
                 std::string(80, 'y'),
             "10", "30", "1", "1\x1b[H"}),
       {"]0;ownedAx\x9b" + std::string(46, 'y') + "...", "[2JReal", 1800, true, "1[H", 2, 9}},
      {"ENiGMA-style DORINFO1.DEF: the user name as first and last name",
       "DORINFO1.DEF",
       Join({"Wyrm BBS", "sysop", "sysop", "COM1", "57600", "0", "NightOwl", "NightOwl", "", "2",
             "30", "546", "-1"},
            "\r\n"),
       {"NightOwl", "", 546 * 60, true, "1", std::nullopt, std::nullopt}},
      {"DOOR32.SYS with a whole day of minutes",
       "DOOR32.SYS",
       Join({"2", "9", "0", "Talisman", "1", "Gil Gray", "Gil", "10", "1440", "1", "1"}),
       {"Gil", "Gil Gray", 1440 * 60, true, "1", 2, 9}},
      {"DOOR32.SYS with a blank handle and alias, RIP emulation",
       "DOOR32.SYS",
       Join({"0", "", "0", "BBS", "1", "Hal Hill", "", "10", "15", "3", "1"}),
       {"Hal Hill", "Hal Hill", 900, true, "1", 0, std::nullopt}},
      {"WWIV-style DOOR.SYS, 52 lines, four-digit years, CR LF",
       "DOOR.SYS",
       kDoorSys52,
       {"Wyrmslayer", "Alice Jones", 4500, true, "3", std::nullopt, std::nullopt}},
      {"DOOR.SYS of 31 lines at the local console",
       "door.sys",
       kDoorSys31,
       {"Sam Sysop", "Sam Sysop", 1800, false, "1", 0, std::nullopt}},
      {"DOOR.SYS without seconds takes the minutes, RIP graphics",
       "DOOR.SYS",
       Join({"COM2:", "0", "8", "2",  "0", "Y",          "N", "Y",  "Y",   "Ivy Stone", "",
             "",      "",  "",  "10", "1", "01/01/2024", "",  "40", "RIP", "25"}),
       {"Ivy Stone", "Ivy Stone", 2400, true, "2", std::nullopt, std::nullopt}},
      {"DOOR.SYS of a sysop with endless minutes",
       "DOOR.SYS",
       Join({"COM0:", "0", "8", "1", "0",   "Y", "N",          "Y",  "Y",          "Sam Sysop",
             "",      "",  "",  "",  "255", "1", "01/01/2024", "-1", "2147483647", "GR"}),
       {"Sam Sysop", "Sam Sysop", INT_MAX / 60 * 60, true, "1", 0, std::nullopt}},
      {"DOOR.SYS of a 7E caller",
       "DOOR.SYS",
       Join({"COM1", "0", "7", "1", "0",  "Y", "N",        "Y",   "Y",  "Jo Kay",
             "",     "",  "",  "",  "10", "1", "01/01/24", "600", "10", "7e"}),
       {"Jo Kay", "Jo Kay", 600, false, "1", std::nullopt, std::nullopt}},
      {"DOOR.SYS with a graphics mode nobody knows",
       "DOOR.SYS",
       Join({"COM1:", "0", "8", "1", "0",  "Y", "N",        "Y",   "Y",  "Kim Lee",
             "",      "",  "",  "",  "10", "1", "01/01/24", "600", "10", "XX"}),
       {"Kim Lee", "Kim Lee", 600, std::nullopt, "1", std::nullopt, std::nullopt}},
      {"Maximus-style DORINFO1.DEF, CR LF",
       "DORINFO1.DEF",
       Join({"WYRMHOLD BBS", "JOHN", "SYSOP", "COM1", "38400 BAUD,N,8,1", "0", "ERIC", "BLACKWOOD",
             "ASHFORD, UK", "1", "100", "45", "-1"},
            "\r\n"),
       {"ERIC BLACKWOOD", "", 2700, true, "1", std::nullopt, std::nullopt}},
      {"dorinfo3.def at the local console, alias in the first name only",
       "dorinfo3.def",
       Join({"Wyrmhold", "John", "Sysop", "COM0", "0 BAUD,N,8,1", "0", "Shadowcat", "", "Here", "0",
             "255", "9999", "0"}),
       {"Shadowcat", "", 9999 * 60, false, "3", 0, std::nullopt}},
      {"DORINFOA.DEF of an AVATAR caller",
       "DORINFOA.DEF",
       Join({"BBS", "A", "B", "COM2", "19200 BAUD,N,8,1", "0", "Lu", "Ming", "", "2", "10", "20"}),
       {"Lu Ming", "", 1200, true, "", std::nullopt, std::nullopt}},
  };
  return cases;
}

// A mismatch does not stop the loop, so one run reports all the failing formats.
TEST(DropFileTest, WhatTheKitTakesFromDropFilesAsBbsesWriteThem) {
  for (const DropCase& c : DropCases()) {
    // Declared afresh for each case, so that a failure does not print the message of an earlier
    // one.
    std::string error;
    const std::optional<DropFileInfo> info = ParseDropFile(c.FileName, c.Content, &error);
    // The error is printed as well because a refused file shows only as "nothing" on the left; the
    // message tells which line was at fault.
    EXPECT_EQ(Describe(info), Describe(c.Wanted)) << c.Name << "\n" << error;
  }
}

TEST(DropFileTest, TheFiftyTwoLineFormHasItsLines) {
  // Counting LF works for both samples, as a CR LF end also holds exactly one.
  EXPECT_EQ(std::count(kDoorSys52.begin(), kDoorSys52.end(), '\n'), 52);
  EXPECT_EQ(std::count(kDoorSys31.begin(), kDoorSys31.end(), '\n'), 31);
}

TEST(DropFileTest, FaultsNameTheFileAndTheLine) {
  // Error is the whole message. It starts with the file name as it was passed in, directories
  // included, and has no line number where the name itself is refused.
  const struct {
    const char* Name;
    const char* FileName;
    std::string Content;
    const char* Error;
  } cases[] = {
      {"truncated DOOR32.SYS", "DOOR32.SYS", Join({"2", "4", "0", "BBS", "1", "A", "B", "10"}),
       "DOOR32.SYS line 9: missing; the file ends after line 8"},
      {"minutes in words", "/bbs/DOOR32.SYS",
       Join({"2", "4", "0", "BBS", "1", "A", "B", "10", "lots", "1", "1"}),
       "/bbs/DOOR32.SYS line 9: the minutes left should be a whole number from 0, not \"lots\""},
      {"negative minutes", "DOOR32.SYS",
       Join({"2", "4", "0", "BBS", "1", "A", "B", "10", "-5", "1", "1"}),
       "DOOR32.SYS line 9: the minutes left should be a whole number from 0, not \"-5\""},
      {"comm type in words", "DOOR32.SYS",
       Join({"telnet", "4", "0", "BBS", "1", "A", "B", "10", "5", "1", "1"}),
       "DOOR32.SYS line 1: the comm type should be a whole number from 0, not \"telnet\""},
      {"handle in words", "DOOR32.SYS",
       Join({"2", "sock", "0", "BBS", "1", "A", "B", "10", "5", "1", "1"}),
       "DOOR32.SYS line 2: the comm handle should be a whole number, not \"sock\""},
      {"the first fault is named", "DOOR32.SYS",
       Join({"2", "4", "0", "BBS", "1", "A", "B", "10", "x", "y"}),
       "DOOR32.SYS line 9: the minutes left should be a whole number from 0, not \"x\""},
      {"DOOR.SYS with neither seconds nor minutes", "DOOR.SYS",
       Join({"COM1:", "0", "8", "1", "0",  "Y", "N", "Y",    "Y",     "A",
             "",      "",  "",  "",  "10", "1", "",  "soon", "later", "GR"}),
       "DOOR.SYS line 19: the minutes left should be a whole number from 0, not \"later\""},
      {"DOOR.SYS that stops before its graphics line", "DOOR.SYS",
       Join({"COM1:", "0", "8", "1", "0", "Y", "N", "Y", "Y", "A", "", "", "", "", "10", "1", "",
             "60", "1"}),
       "DOOR.SYS line 20: missing; the file ends after line 19"},
      {"DORINFO1.DEF with the graphics in words", "DORINFO1.DEF",
       Join({"BBS", "A", "B", "COM1", "0 BAUD", "0", "C", "D", "E", "ANSI", "10", "20", "0"}),
       "DORINFO1.DEF line 10: the graphics mode should be a whole number from 0, not \"ANSI\""},
      {"an empty DORINFO1.DEF", "DORINFO1.DEF", "",
       "DORINFO1.DEF line 4: missing; the file ends after line 0"},
      {"a name the kit does not know", "EXITINFO.BBS", "x\n",
       "EXITINFO.BBS: not a drop file the kit knows (DOOR32.SYS, DOOR.SYS, DORINFOx.DEF)"},
      {"DORINFO without its node letter", "DORINFO.DEF", "x\n",
       "DORINFO.DEF: not a drop file the kit knows (DOOR32.SYS, DOOR.SYS, DORINFOx.DEF)"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseDropFile(c.FileName, c.Content, &error)) << c.Name;
    // Compared in full, so a change to the parser's wording has to be made here too.
    EXPECT_EQ(error, c.Error) << c.Name;
  }
}

// Cut short anywhere, a good drop file either still holds every line the kit reads or is refused
// with a message naming the file and a line.
TEST(DropFileTest, EveryTruncationParsesOrNamesTheLine) {
  for (const DropCase& c : DropCases()) {
    // Messages may carry the whole path, so only the last component is looked for:
    // "/bbs/node3/door32.sys" has its last slash at 10 and gives "door32.sys" from 11. Without a
    // slash find_last_of returns npos, and adding 1 wraps to 0, which keeps the whole name.
    const std::string_view name =
        std::string_view(c.FileName).substr(std::string_view(c.FileName).find_last_of('/') + 1);
    // Starts with an empty file and stops one byte short of the full content, which the table test
    // covers. Cuts also fall inside values and between CR and LF.
    for (size_t length = 0; length < c.Content.size(); ++length) {
      std::string error;
      // The values of a cut that still parses are not compared, since a cut inside a number can
      // leave a shorter one that is just as well formed, such as 54 out of 546.
      if (ParseDropFile(c.FileName, c.Content.substr(0, length), &error)) continue;
      EXPECT_NE(error.find(std::string(name) + " line "), std::string::npos)
          << c.Name << ", cut at " << length << ": " << error;
    }
  }
}

// The file is written in lower case and asked for in upper case, so on a case-sensitive file
// system the exact name does not exist and the match has to come from the directory.
TEST(DropFileTest, ReadsTheFileWhateverTheCaseOfItsName) {
  SystemFiles files;
  testing::HostFixture host;
  host.WriteFile("host/door32.sys", DropCases()[0].Content);
  std::string error;
  const std::optional<DropFileInfo> info =
      ReadDropFile(files, host.Path("host/DOOR32.SYS"), &error);
  // Ends the test on a refusal and prints the reason, which the comparison below would not show.
  ASSERT_TRUE(info) << error;
  EXPECT_EQ(Describe(info), Describe(DropCases()[0].Wanted));
}

// Takes the same path through two stages of failure: first there is no file to open, then there is
// one whose content is too short. Both messages must begin with the full path.
TEST(DropFileTest, AFileThatCannotBeReadIsNamed) {
  SystemFiles files;
  testing::HostFixture host;
  const std::string path = host.Path("host/DOOR.SYS");
  std::string error;
  EXPECT_FALSE(ReadDropFile(files, path, &error));
  // The reason is the system's own text for a missing file, so this line depends on the platform's
  // wording.
  EXPECT_EQ(error, path + ": No such file or directory");

  host.WriteFile("host/DOOR.SYS", "COM1:\n");
  // Emptied so that the second message is judged by itself, with nothing of the first left in it.
  error.clear();
  EXPECT_FALSE(ReadDropFile(files, path, &error));
  EXPECT_EQ(error, path + " line 4: missing; the file ends after line 1");
}

// Drop files as running BBSes wrote them for a door, kept under tests/data/dropfiles/<bbs>/ with
// their names and line ends.
TEST(DropFileTest, RealDropFilesAsTheBbsesWroteThem) {
  SystemFiles files;
  // File is relative to the drop file directory. Its last component must keep the name the BBS
  // used, because the format is told by it.
  const struct {
    const char* File;
    Expected Wanted;
  } cases[] = {
      // ENiGMA 0.5: telnet without a handle (a stdio door), its board's name on line 4, the
      // user name as both names of DORINFO1.DEF; its DOOR.SYS reckons another time.
      {"enigma/door32.sys", {"gwendolyn", "Gwen Test", 546 * 60, true, "1", 2, std::nullopt}},
      {"enigma/DORINFO1.DEF", {"gwendolyn", "", 546 * 60, true, "1", std::nullopt, std::nullopt}},
      {"enigma/DOOR.SYS", {"gwendolyn", "Gwen Test", 15360, true, "1", std::nullopt, std::nullopt}},
      // WWIV 5.9: line 9 in seconds, comm type 0 for a telnet caller on Linux.
      {"wwiv/door32.sys", {"SYSOP", "Sysop Person", 15060, true, "1", 0, 4}},
      {"wwiv/door.sys", {"SYSOP", "Sysop Person", 15060, true, "1", std::nullopt, std::nullopt}},
      {"wwiv/dorinfo1.def", {"SYSOP", "", 251 * 60, true, "1", std::nullopt, std::nullopt}},
      // A new user with 8 minutes left: 480 seconds, not 480 minutes.
      {"wwiv/newuser-9min/door32.sys", {"GWEN CALLER", "Gwendolyn Test", 480, true, "1", 0, 4}},
      {"wwiv/newuser-9min/dorinfo1.def",
       {"GWEN CALLER", "", 8 * 60, true, "1", std::nullopt, std::nullopt}},
  };
  for (const auto& c : cases) {
    std::string error;
    const std::optional<DropFileInfo> info = ReadDropFile(
        files, std::string(QUILL_SOURCE_DIR) + "/tests/data/dropfiles/" + c.File, &error);
    // A data file that is missing or cannot be read also ends up here, as "nothing" with the
    // reason printed after it, and the remaining files are still checked.
    EXPECT_EQ(Describe(info), Describe(c.Wanted)) << c.File << "\n" << error;
  }
}

}  // namespace
}  // namespace quill
