#include "doorkit/control_file.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

KitSettings Parsed(std::string_view content) {
  std::string error;
  const std::optional<KitSettings> settings = ParseControlFile(content, &error);
  EXPECT_TRUE(settings) << error;
  return settings.value_or(KitSettings{});
}

DropFileInfo TelnetDropFile() {
  DropFileInfo info;
  info.alias = "Rita";
  info.real_name = "Rita Real";
  info.seconds_left = 1800;
  info.ansi = false;
  info.node = "7";
  info.comm_type = 2;
  info.comm_handle = 9;
  return info;
}

TEST(ControlFileTest, KeywordsWinOverTheDropFile) {
  struct Case {
    const char* name;
    const char* control_file;
    std::optional<LineMode> mode;
    int socket_fd;
    std::string caller_name, node;
    std::optional<bool> ansi;
    std::optional<int64_t> seconds_left;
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
    KitSettings settings = Parsed(c.control_file);
    ApplyDropFile(TelnetDropFile(), settings);
    EXPECT_EQ(settings.mode, c.mode) << c.name;
    EXPECT_EQ(settings.socket_fd, c.socket_fd) << c.name;
    EXPECT_EQ(settings.caller_name, c.caller_name) << c.name;
    EXPECT_EQ(settings.node, c.node) << c.name;
    EXPECT_EQ(settings.ansi, c.ansi) << c.name;
    EXPECT_EQ(SecondsLeft(settings), c.seconds_left) << c.name;
  }
}

TEST(ControlFileTest, OnlyATelnetHandleMakesASocketLine) {
  struct Case {
    const char* name;
    std::optional<int> comm_type, comm_handle;
  } cases[] = {
      {"local", 0, std::nullopt},
      {"telnet without a handle", 2, std::nullopt},
      {"serial", 1, 3},
      {"no comm type (DOOR.SYS)", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    DropFileInfo info = TelnetDropFile();
    info.comm_type = c.comm_type;
    info.comm_handle = c.comm_handle;
    KitSettings settings = Parsed("");
    ApplyDropFile(info, settings);
    EXPECT_EQ(settings.mode, std::nullopt) << c.name << ": LOCAL, as with no drop file";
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
  ASSERT_TRUE(settings) << error;
  EXPECT_EQ(settings->mode, LineMode::kStdio);
  EXPECT_EQ(settings->telnet, false);
  EXPECT_EQ(settings->drop_file, "/sbbs/node1/DOOR32.SYS");
  EXPECT_EQ(settings->charset, Charset::kUtf8);
  EXPECT_EQ(settings->time_limit_minutes, 30);
  EXPECT_EQ(settings->caller_name, "Mo");
  EXPECT_TRUE(warnings.empty());
}

TEST(ControlFileTest, WhatTheKitCannotTakeIsNamedWithWhatItAccepts) {
  struct Case {
    const char* name;
    const char* content;
    std::string error;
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
      {"a misspelt mode", "; node 1\r\nLOKAL\r\nTELNET OFF\r\n",
       "line 2: \"LOKAL\" is no keyword of the kit's (LOCAL, STDIO, SOCKET, TELNET, DROPFILE, "
       "CHARSET, ANSI, TIMELIMIT, INACTIVITY, NAME, NODE, STATUSLINE, SYSOPKEYS); and the file "
       "names no mode (LOCAL, STDIO or SOCKET)"},
      {"the quoted value is cleaned and cut",
       "ANSI \x1b[2J\x07"
       "abcdefghijklmnopqrstuvwxyz0123456789ABCDEF\r\n",
       "line 1: ANSI is ON or OFF, not \"[2Jabcdefghijklmnopqrstuvwxyz01234567...\""},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseControlFile(c.content, &error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

TEST(ControlFileTest, AnUnknownKeywordBesideAModeIsAWarning) {
  std::string error;
  std::vector<std::string> warnings;
  const std::optional<KitSettings> settings =
      ParseControlFile("STDIO\r\nCOLOUR ON\r\nTELNET OFF\r\nBAUD 9600\r\n", &error, &warnings);
  ASSERT_TRUE(settings) << error;
  EXPECT_EQ(settings->mode, LineMode::kStdio);
  EXPECT_EQ(settings->telnet, false);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].substr(0, 42), "line 2: \"COLOUR\" is no keyword of the kit'");
  EXPECT_EQ(warnings[1].substr(0, 20), "line 4: \"BAUD\" is no");
}

}  // namespace
}  // namespace quill
