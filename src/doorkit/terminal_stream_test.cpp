/*
 * Checks the exact bytes that colour changes, charset translation and plain terminals leave in
 * Pending, with no descriptor involved. Two tables drive the colour cases: one pairs a starting
 * colour with a new one, the other runs a short sequence of calls. The last test flushes into a
 * full pipe that nobody reads, so it can take up to kFlushStallMs of real time.
 */
#include "doorkit/terminal_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace quill {
namespace {

TEST(TerminalStreamTest, EachColourChangeSendsTheShortestSequence) {
  const struct {
    const char* Name;
    int From;  // -1: the terminal's state is not known
    int To;
    std::string_view Sent;
  } cases[] = {
      {"first colour names everything", -1, 2, "\x1b[0;32m"},
      {"first bright colour", -1, 15, "\x1b[0;1;37m"},
      {"the colour in force sends nothing", 2, 2, ""},
      {"brighter, same hue", 2, 10, "\x1b[1m"},
      {"back to dim needs a reset", 10, 2, "\x1b[0;32m"},
      {"another hue, same brightness", 15, 9, "\x1b[34m"},
      {"another bright hue from dim", 2, 12, "\x1b[1;31m"},
      {"blinking", 2, 18, "\x1b[5m"},
      {"blinking off needs a reset", 18, 4, "\x1b[0;31m"},
      {"PC brown is ANSI yellow", 7, 6, "\x1b[33m"},
      {"32 and above change nothing", 2, 32, ""},
      {"negative changes nothing", 2, -5, ""},
  };
  for (const auto& c : cases) {
    TerminalStream stream;
    // Equal at the start, so the bytes come from the tested change alone. From 2 to 32 the refused
    // colour leaves them equal and nothing is sent.
    stream.Color = stream.Shown = c.From;
    StreamColor(stream, c.To);
    // A glyph is needed to draw the colour out: 15 to 9 keeps the brightness and moves the low
    // three bits from 7 to 1, whose digit is 4, giving ESC[34m.
    StreamText(stream, "x");
    EXPECT_EQ(stream.Pending, std::string(c.Sent) + "x") << c.Name;
  }
}

TEST(TerminalStreamTest, AColourGoesOutOnlyInFrontOfAGlyphThatShowsIt) {
  const struct {
    const char* Name;
    void (*Write)(TerminalStream&);
    std::string_view Sent;
  } cases[] = {
      {"blanks and line ends carry no colour",
       [](TerminalStream& s) {
         StreamColor(s, 15);
         StreamText(s, "  ");
         StreamLineEnd(s);
       },
       "  \r\n"},
      {"the colour comes after the leading blanks",
       [](TerminalStream& s) {
         StreamColor(s, 15);
         StreamText(s, "  The");
       },
       "  \x1b[1;37mThe"},
      {"only the last of several changes is sent",
       [](TerminalStream& s) {
         StreamColor(s, 4);
         StreamText(s, " ");
         StreamColor(s, 15);
         StreamText(s, "(");
       },
       " \x1b[1;37m("},
      {"a change back before any glyph sends nothing",
       [](TerminalStream& s) {
         StreamColor(s, 15);
         // The terminal already has colour 2, so Color and Shown agree again by the time the text
         // arrives.
         StreamColor(s, 2);
         StreamText(s, "ok");
       },
       "ok"},
      {"a raw glyph asks for the colour itself",
       [](TerminalStream& s) {
         StreamColor(s, 10);
         StreamShowColor(s);
         StreamRaw(s, "5");
       },
       "\x1b[1m5"},
  };
  for (const auto& c : cases) {
    TerminalStream stream;
    stream.Color = stream.Shown = 2;
    c.Write(stream);
    EXPECT_EQ(stream.Pending, c.Sent) << c.Name;
  }
}

TEST(TerminalStreamTest, PlainTerminalsGetNoEscapeSequences) {
  TerminalStream stream;
  stream.Ansi = false;
  StreamColor(stream, 4);
  StreamText(stream, "red");
  StreamClearScreen(stream);
  StreamLineEnd(stream);
  EXPECT_EQ(stream.Pending, "red\f\r\n");
}

TEST(TerminalStreamTest, Utf8TerminalsGetTheCodePageGlyphs) {
  TerminalStream stream;
  stream.TextCharset = Charset::kUtf8;
  // The literal is split because a hexadecimal escape would take the c of cDonald as another
  // digit. Byte EF is 239, entry 239 - 128 = 111 of the glyph table, which is U+2229.
  StreamText(stream,
             "Miles \xEF\xEF"
             "cDonald \x80\xFF\x1b\t");
  EXPECT_EQ(stream.Pending, "Miles \u2229\u2229cDonald \u00C7\u00A0\x1b\t");
  TerminalStream cp437;
  StreamText(cp437, "\xEF\xEF");
  EXPECT_EQ(cp437.Pending, "\xEF\xEF");
}

TEST(TerminalStreamTest, AFlushToAReaderThatStoppedReadingEnds) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe2(pipe_ends, O_NONBLOCK), 0);
  const std::string block(4096, 'x');
  // Fills the pipe until a write finds no room. The read end stays open, so the flush meets a
  // stalled reader and not a broken pipe.
  while (::write(pipe_ends[1], block.data(), block.size()) > 0) {
  }
  TerminalStream stream;
  stream.Fd = pipe_ends[1];
  StreamText(stream, "the last words");
  EXPECT_FALSE(StreamFlush(stream));
  EXPECT_EQ(stream.Pending, "") << "what could not go is dropped, not kept";
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

}  // namespace
}  // namespace quill
