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

TEST(ControlFileTest, MalformedLinesAreNamed) {
  struct Case {
    const char* name;
    const char* content;
    std::string error;
  } cases[] = {
      {"socket without a number", "LOCAL\r\nSOCKET x\r\n", "line 2: SOCKET needs a descriptor number"},
      {"on or off", "TELNET maybe\r\n", "line 1: TELNET is ON or OFF"},
      {"charset", "; comment\r\nCHARSET latin1\r\n", "line 2: CHARSET is CP437 or UTF8"},
      {"negative limit", "INACTIVITY -5\r\n", "line 1: INACTIVITY needs a whole number"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseControlFile(c.content, &error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

}  // namespace
}  // namespace quill
