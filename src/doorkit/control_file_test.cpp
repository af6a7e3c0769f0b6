/*
 * Feeds short control files to ParseControlFile and compares the settings, the exact error texts
 * and the warnings that come back. The first tests go on to ApplyDropFile and SecondsLeft, to show
 * which source wins when both a keyword and the drop file speak. The later ones mark the border
 * between a misspelt keyword, which stops the start, and an unknown one, which beside a mode is
 * only a warning.
 */
#include "doorkit/control_file.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

// For content that must parse. A failure is recorded with the parser's error, and default settings
// are returned so that the calling test can go on without reading an empty optional.
KitSettings Parsed(std::string_view content) {
  std::string error;
  const std::optional<KitSettings> settings = ParseControlFile(content, &error);
  EXPECT_TRUE(settings) << error;
  return settings.value_or(KitSettings{});
}

// Comm type 2 with a handle is the one pairing that ApplyDropFile turns into a socket. The values
// differ from the defaults of KitSettings, so a test can tell a field that was filled from one
// left alone, and the two names differ so that "Rita" proves the alias was used.
DropFileInfo TelnetDropFile() {
  DropFileInfo info;
  info.Alias = "Rita";
  info.RealName = "Rita Real";
  info.SecondsLeft = 1800;
  info.Ansi = false;
  info.Node = "7";
  info.CommType = 2;
  info.CommHandle = 9;
  return info;
}

TEST(ControlFileTest, KeywordsWinOverTheDropFile) {
  struct Case {
    const char* Name;
    const char* ControlFile;
    std::optional<LineMode> Mode;
    int SocketFd;
    std::string CallerName, Node;
    std::optional<bool> Ansi;
    std::optional<int64_t> SecondsLeft;
  } cases[] = {
      {"the drop file fills what is not set", "DROPFILE d\r\n", LineMode::kSocket, 9, "Rita", "7",
       false, 1800},
      {"a mode keyword", "STDIO\r\n", LineMode::kStdio, -1, "Rita", "7", false, 1800},
      {"SOCKET names its own descriptor", "SOCKET 4\r\n", LineMode::kSocket, 4, "Rita", "7", false,
       1800},
      {"NAME, NODE, ANSI and TIMELIMIT", "NAME Sam\r\nNODE 2\r\nANSI ON\r\nTIMELIMIT 5\r\n",
       LineMode::kSocket, 9, "Sam", "2", true, 300},
  };
  for (const Case& c : cases) {
    KitSettings settings = Parsed(c.ControlFile);
    // Has to follow the parse: ApplyDropFile fills the mode, name, node and ANSI only where the
    // control file left them unset.
    ApplyDropFile(TelnetDropFile(), settings);
    EXPECT_EQ(settings.Mode, c.Mode) << c.Name;
    // With STDIO this stays -1 although the drop file offers handle 9, because the handle is taken
    // only together with the socket mode.
    EXPECT_EQ(settings.SocketFd, c.SocketFd) << c.Name;
    EXPECT_EQ(settings.CallerName, c.CallerName) << c.Name;
    EXPECT_EQ(settings.Node, c.Node) << c.Name;
    EXPECT_EQ(settings.Ansi, c.Ansi) << c.Name;
    // TIMELIMIT 5 gives 5 * 60 = 300 seconds and hides the drop file's 1800, which stay stored in
    // the settings.
    EXPECT_EQ(SecondsLeft(settings), c.SecondsLeft) << c.Name;
  }
}

TEST(ControlFileTest, ADropFileWithoutATelnetHandleIsStandardInputAndOutputNeverLocal) {
  // Synchronet and WWIV write comm type 0 for a door on standard input and output: taken for
  // LOCAL, the caller would get the sysop's status line and keys.
  struct Case {
    const char* Name;
    const char* ControlFile;
    std::optional<int> CommType, CommHandle;
    LineMode Mode;
  } cases[] = {
      {"local", "", 0, std::nullopt, LineMode::kStdio},
      {"local with a handle of its own", "", 0, 5, LineMode::kStdio},
      {"telnet without a handle", "", 2, std::nullopt, LineMode::kStdio},
      {"serial", "", 1, 3, LineMode::kStdio},
      {"no comm type (DOOR.SYS)", "", std::nullopt, std::nullopt, LineMode::kStdio},
      {"LOCAL named in the control file", "LOCAL\r\n", 0, std::nullopt, LineMode::kLocal},
      {"LOCAL named beside a telnet handle", "LOCAL\r\n", 2, 9, LineMode::kLocal},
  };
  for (const Case& c : cases) {
    DropFileInfo info = TelnetDropFile();
    info.CommType = c.CommType;
    info.CommHandle = c.CommHandle;
    KitSettings settings = Parsed(c.ControlFile);
    ApplyDropFile(info, settings);
    EXPECT_EQ(settings.Mode, c.Mode) << c.Name;
    // Holds for the rows with handle 5, 3 or 9 too: a handle that does not lead to a socket must
    // leave no trace in the settings.
    EXPECT_EQ(settings.SocketFd, -1) << c.Name;
  }
}

TEST(ControlFileTest, CommentsAndBlanksAroundValuesAreNoPartOfThem) {
  std::string error;
  std::vector<std::string> warnings;
  const std::optional<KitSettings> settings = ParseControlFile(
      "; node1.dat in KELD's directory\r\n"
      "  STDIO              ; the BBS relays the caller\r\n"
      "TELNET OFF\t; and speaks telnet itself\r\n"
      "DROPFILE /sbbs/node1/DOOR32.SYS  ; the caller's names\r\n"
      "\tcharset   utf8 \r\n"
      "TIMELIMIT 30;minutes\n"
      "NAME Mo  ; no name holds a semicolon\r\n"
      "   ; an indented comment\r\n",
      &error, &warnings);
  // Stops the test here on failure, since the lines below read through the optional.
  ASSERT_TRUE(settings) << error;
  EXPECT_EQ(settings->Mode, LineMode::kStdio);
  // Telnet is itself optional, and an unset one does not equal false, so this also proves that the
  // line was taken.
  EXPECT_EQ(settings->Telnet, false);
  EXPECT_EQ(settings->DropFile, "/sbbs/node1/DOOR32.SYS");
  EXPECT_EQ(settings->TextCharset, Charset::kUtf8);
  // The line is cut at the ';' before it is split, so "30;minutes" leaves "30" even with no blank
  // between them.
  EXPECT_EQ(settings->TimeLimitMinutes, 30);
  EXPECT_EQ(settings->CallerName, "Mo");
  EXPECT_TRUE(warnings.empty());
}

TEST(ControlFileTest, WhatTheKitCannotTakeIsNamedWithWhatItAccepts) {
  struct Case {
    const char* Name;
    // A string and not a char pointer, because one row holds NUL bytes, which would end a C string
    // early.
    std::string Content;
    std::string Error;
  } cases[] = {
      {"socket without a number", "LOCAL\r\nSOCKET x\r\n",
       "line 2: SOCKET needs the socket's descriptor number, not \"x\""},
      {"on or off", "TELNET maybe ; the BBS knows\r\n",
       "line 1: TELNET is ON or OFF, not \"maybe\""},
      {"charset", "; comment\r\nCHARSET latin1\r\n",
       "line 2: CHARSET is CP437 or UTF8, not \"latin1\""},
      {"negative limit", "INACTIVITY -5\r\n",
       "line 1: INACTIVITY needs whole seconds from 0 (0: for ever), not \"-5\""},
      {"time limit without a value", "STDIO\nTIMELIMIT ; later\n",
       "line 2: TIMELIMIT needs whole minutes from 0, and has no value"},
      {"a mode with a value", "STDIO TELNET OFF\r\n",
       "line 1: STDIO takes no value, not \"TELNET OFF\""},
      {"a drop file without its path", "STDIO\r\nDROPFILE\r\n",
       "line 2: DROPFILE needs the drop file's path, and has no value"},
      {"an unknown keyword and no mode", "; node 1\r\nREMOTE\r\nTELNET OFF\r\n",
       "line 2: \"REMOTE\" is no keyword of the kit's (LOCAL, STDIO, SOCKET, TELNET, DROPFILE, "
       "CHARSET, ANSI, TIMELIMIT, INACTIVITY, NAME, NODE, STATUSLINE, SYSOPKEYS); and the file "
       "names no mode (LOCAL, STDIO or SOCKET)"},
      {"a misspelt mode", "; node 1\r\nLOKAL\r\nTELNET OFF\r\n",
       "line 2: \"LOKAL\" is no keyword of the kit's; it looks like LOCAL misspelt"},
      {"a misspelt drop file beside a mode", "STDIO\r\nDROPFLIE /sbbs/node1/DOOR32.SYS\r\n",
       "line 2: \"DROPFLIE\" is no keyword of the kit's; it looks like DROPFILE misspelt"},
      {"a letter off a long keyword, and only the first named",
       "STDIO\r\ntimelimt 30\r\nINACTIVTY 60\r\n",
       "line 2: \"TIMELIMT\" is no keyword of the kit's; it looks like TIMELIMIT misspelt"},
      {"a letter added", "STDIO\r\nSYSOPKEYSS OFF\r\n",
       "line 2: \"SYSOPKEYSS\" is no keyword of the kit's; it looks like SYSOPKEYS misspelt"},
      {"a letter off a short keyword", "STDIO\r\nANSY ON\r\n",
       "line 2: \"ANSY\" is no keyword of the kit's; it looks like ANSI misspelt"},
      {"only the first bad line is named", "STDIO\r\nTELNET maybe\r\nDROPFLIE x\r\n",
       "line 2: TELNET is ON or OFF, not \"maybe\""},
      {"the quoted value is cleaned and cut",
       "ANSI \x1b[2J\x07"
       "abcdefghijklmnopqrstuvwxyz0123456789ABCDEF\r\n",
       "line 1: ANSI is ON or OFF, not \"[2Jabcdefghijklmnopqrstuvwxyz01234567...\""},
      {"a NUL in the value is shown", std::string("TELNET OFF\0\0\r\n", 15),
       "line 1: TELNET is ON or OFF, not \"OFF^@^@\""},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseControlFile(c.Content, &error)) << c.Name;
    EXPECT_EQ(error, c.Error) << c.Name;
  }
}

TEST(ControlFileTest, AnUnknownKeywordBesideAModeIsAWarning) {
  std::string error;
  std::vector<std::string> warnings;
  const std::optional<KitSettings> settings =
      ParseControlFile("STDIO\r\nCOLOUR ON\r\nTELNET OFF\r\nBAUD 9600\r\n", &error, &warnings);
  ASSERT_TRUE(settings) << error;
  EXPECT_EQ(settings->Mode, LineMode::kStdio);
  EXPECT_EQ(settings->Telnet, false);
  // The count has to be right before the two entries are indexed.
  ASSERT_EQ(warnings.size(), 2u);
  // Only the start is compared, as the full list of keywords follows. The entries keep the order
  // of the file, each with its own line number.
  EXPECT_EQ(warnings[0].substr(0, 42), "line 2: \"COLOUR\" is no keyword of the kit'");
  EXPECT_EQ(warnings[1].substr(0, 20), "line 4: \"BAUD\" is no");
}

// Keywords of more than five letters allow two edits. TLENTE is TELNET with LE and TE each swapped
// back, and a swap of neighbours counts as one edit, so the distance is 2 and the word is refused.
TEST(ControlFileTest, TwoLettersOffALongKeywordIsNamedAsItsMisspelling) {
  const struct {
    const char* Word;
    const char* Keyword;
  } cases[] = {
      {"TIMLIMT", "TIMELIMIT"},      // two dropped
      {"DROPFILLEE", "DROPFILE"},    // two added
      {"INAKTIVYTY", "INACTIVITY"},  // two changed
      {"SYSPOKYES", "SYSOPKEYS"},    // two pairs of neighbours swapped
      {"CHRSETT", "CHARSET"},        // one dropped, one added
      {"TLENTE", "TELNET"},          // six letters: the shortest long keywords
      {"SKOCET", "SOCKET"},          // six letters
      {"STATSLNE", "STATUSLINE"},    // the longest
  };
  for (const auto& c : cases) {
    std::string error;
    // STDIO names a mode, so the refusal can come only from the resemblance and not from a missing
    // mode. The value 1 plays no part, as the keyword is judged first.
    EXPECT_FALSE(ParseControlFile("STDIO\r\n" + std::string(c.Word) + " 1\r\n", &error)) << c.Word;
    EXPECT_EQ(error, "line 2: \"" + std::string(c.Word) +
                         "\" is no keyword of the kit's; it looks like " + c.Keyword + " misspelt")
        << c.Word;
  }
}

// The other side of the limits. NOTES is two edits from NODE (T to D, S dropped) and LOCALE2 two
// from LOCAL, where keywords of up to five letters allow one; CHARSETXYZ is three from CHARSET,
// where two are allowed. Each such word passes with a warning because STDIO names the mode.
TEST(ControlFileTest, WordsTwoLettersFromAShortKeywordOrThreeFromALongOneAreOnlyUnknown) {
  for (const char* word :
       {"NOTES", "AN", "LOCALE2", "TIMEOUT", "DROP", "CHARSETXYZ", "TELNETXYZ"}) {
    std::string error;
    std::vector<std::string> warnings;
    const std::string content = "STDIO\r\n" + std::string(word) + " 1\r\n";
    EXPECT_TRUE(ParseControlFile(content, &error, &warnings)) << word << ": " << error;
    EXPECT_EQ(warnings.size(), 1u) << word;
  }
}

TEST(ControlFileTest, AFileThatCannotBeTakenStillTellsTheModeItNames) {
  struct Case {
    const char* Name;
    const char* Content;
    std::optional<LineMode> Mode;
    std::string DropFile;
  } cases[] = {
      {"LOCAL before the bad line", "LOCAL\r\nANSI yes please\r\n", LineMode::kLocal, ""},
      {"LOCAL after it", "ANSI yes please\r\nLOCAL\r\n", LineMode::kLocal, ""},
      {"a drop file and no mode", "DROPFILE d\r\nTELNET maybe\r\n", std::nullopt, "d"},
      {"a misspelt mode", "LOKAL\r\n", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    std::string error;
    KitSettings seen;
    // Warnings may be null, and the parser then skips them. It reads on after the first bad line,
    // so LOCAL reaches `seen` whether it stands before or after that line.
    EXPECT_FALSE(ParseControlFile(c.Content, &error, nullptr, &seen)) << c.Name;
    // LOKAL leaves the mode unset: the resembled keyword is named in the error but never applied.
    EXPECT_EQ(seen.Mode, c.Mode) << c.Name;
    EXPECT_EQ(seen.DropFile, c.DropFile) << c.Name;
  }
}

}  // namespace
}  // namespace quill
