/*
 * Checks the telnet codec against a table of wire inputs, each with the exact data, reply and
 * window it must give. The same table is decoded whole, cut in two at every position and byte by
 * byte, so that state carried between reads is covered by each case. Further tests cover the
 * opening offers, the bound on a subnegotiation's buffer, escaping, and a peer that answers every
 * command. Each decode starts from a fresh TelnetState, with the opening sent first where the case
 * calls for it, since that decides whether an agreement is an answer or a new request.
 */
#include "doorkit/telnet.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace quill {
namespace {

using namespace std::literals;

// Bytes on the wire: IAC FF, DONT FE, DO FD, WONT FC, WILL FB, SB FA, GA F9, AYT F6, NOP F1,
// SE F0; options BINARY 00, ECHO 01, SGA 03, STATUS 05, TM 06, TTYPE 18, NAWS 1F.
const std::string kOpening =
    "\xFF\xFB\x01"
    "\xFF\xFB\x03"
    "\xFF\xFD\x03"
    "\xFF\xFB\x00"s
    "\xFF\xFD\x00"s
    "\xFF\xFD\x1F";

// Everything a decode can be seen to do, compared as a whole, so an unexpected reply fails a case
// that is about data.
struct Decoded {
  std::string Data, Reply;
  int Columns, Rows;
  bool operator==(const Decoded&) const = default;
};

// Lets a failed EXPECT_EQ print the bytes readably, control bytes and 255 included.
std::ostream& operator<<(std::ostream& out, const Decoded& d) {
  auto hex = [&](const std::string& bytes) {
    // Setting bit 8 makes every byte print as three hex digits, the last two being its value: CR
    // shows as 10d. The cast comes first so that a negative char is not sign-extended.
    for (const char c : bytes) out << ' ' << std::hex << (static_cast<unsigned char>(c) | 0x100);
    out << std::dec;
  };
  out << "data";
  hex(d.Data);
  out << " reply";
  hex(d.Reply);
  return out << " window " << d.Columns << 'x' << d.Rows;
}

// Wire is a std::string because it may hold NUL bytes; literals containing them need the `s`
// suffix, or the string would end at the first one.
struct Case {
  const char* Name;
  bool Opened;  // the door has sent its opening offers first, as the line does
  std::string Wire;
  Decoded Expected;
};

// Feeds the wire in pieces cut at the given positions (ascending).
Decoded Decode(const Case& c, std::initializer_list<size_t> cuts = {}) {
  // State is made once per decode and kept across the pieces, as it would be for one connection.
  TelnetState state;
  if (c.Opened) TelnetOpening(state);
  Decoded got{"", "", 0, 0};
  size_t from = 0;
  // A cut at 0 or at the wire's end gives an empty read, which must change nothing.
  for (const size_t cut : cuts) {
    TelnetReceive(state, std::string_view(c.Wire).substr(from, cut - from), &got.Data, &got.Reply);
    from = cut;
  }
  TelnetReceive(state, std::string_view(c.Wire).substr(from), &got.Data, &got.Reply);
  got.Columns = state.Columns;
  got.Rows = state.Rows;
  return got;
}

// Shared by the three decoding tests, so a case added here is tried with every split as well. With
// Opened true the offered options wait in kWantYes and an agreement is silent; with it false they
// are kNo and the same bytes are a request that gets a reply. In the NAWS cases each dimension is
// two bytes, high byte first: 0 and 0x84 give 132 columns. The padded NAWS carries 128 bytes of
// 255, which decode to 64, so with its first 5 bytes it reaches 69 and passes the cap of 64.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"plain text passes as it is", true, "hello", {"hello", "", 80, 24}},
      {"CR LF is one Enter", true, "a\r\nb", {"a\rb", "", 80, 24}},
      {"CR NUL is one Enter", true, "a\r\0b"s, {"a\rb", "", 80, 24}},
      {"a lone CR is Enter", true, "a\rb", {"a\rb", "", 80, 24}},
      {"a lone LF is Enter", true, "a\nb", {"a\rb", "", 80, 24}},
      {"CR CR LF is two Enters", true, "\r\r\n", {"\r\r", "", 80, 24}},
      {"LF CR is two Enters", true, "\n\r", {"\r\r", "", 80, 24}},
      {"CR LF LF is two Enters", true, "\r\n\n", {"\r\r", "", 80, 24}},
      {"a NUL that follows no CR is data", true, "a\0b"s, {"a\0b"s, "", 80, 24}},
      {"IAC IAC is the byte 255", true, "x\xFF\xFFy", {"x\xFFy", "", 80, 24}},
      {"IAC IAC after a CR is the byte 255", true, "\r\xFF\xFF", {"\r\xFF", "", 80, 24}},
      {"CR, a command, LF is still one Enter", true, "\r\xFF\xF1\n", {"\r", "", 80, 24}},
      {"CR, a negotiation, NUL is still one Enter", true, "\r\xFF\xFD\x01\0"s, {"\r", "", 80, 24}},
      {"the client's agreement to every offer gets no answer",
       true,
       "\xFF\xFD\x01"
       "\xFF\xFD\x03"
       "\xFF\xFB\x03"
       "\xFF\xFD\x00"s
       "\xFF\xFB\x00"s
       "\xFF\xFB\x1F",
       {"", "", 80, 24}},
      {"the client's refusal of every offer gets no answer",
       true,
       "\xFF\xFE\x01"
       "\xFF\xFE\x03"
       "\xFF\xFC\x03"
       "\xFF\xFE\x00"s
       "\xFF\xFC\x00"s
       "\xFF\xFC\x1F",
       {"", "", 80, 24}},
      {"an agreement repeated gets no answer",
       true,
       "\xFF\xFD\x01"
       "\xFF\xFD\x01",
       {"", "", 80, 24}},
      {"an option the client offers is refused",
       true,
       "\xFF\xFB\x18",
       {"", "\xFF\xFE\x18", 80, 24}},
      {"an option the client asks for is refused",
       true,
       "\xFF\xFD\x05",
       {"", "\xFF\xFC\x05", 80, 24}},
      {"each request for a timing mark gets its one refusal",
       true,
       "\xFF\xFD\x06"
       "\xFF\xFD\x06",
       {"",
        "\xFF\xFC\x06"
        "\xFF\xFC\x06",
        80, 24}},
      {"the client may not echo", true, "\xFF\xFB\x01", {"", "\xFF\xFE\x01", 80, 24}},
      {"the door sends no window size", true, "\xFF\xFD\x1F", {"", "\xFF\xFC\x1F", 80, 24}},
      {"a refusal of what nobody asked for is not answered",
       true,
       "\xFF\xFC\x18"
       "\xFF\xFE\x18",
       {"", "", 80, 24}},
      {"an option turned off after agreement is acknowledged once",
       true,
       "\xFF\xFD\x01"
       "\xFF\xFE\x01"
       "\xFF\xFE\x01",
       {"", "\xFF\xFC\x01", 80, 24}},
      {"an option turned off and on again",
       true,
       "\xFF\xFB\x03"
       "\xFF\xFC\x03"
       "\xFF\xFB\x03",
       {"",
        "\xFF\xFE\x03"
        "\xFF\xFD\x03",
        80, 24}},
      {"before the opening the client's offers of wanted options are accepted",
       false,
       "\xFF\xFB\x03"
       "\xFF\xFD\x01"
       "\xFF\xFB\x1F"
       "\xFF\xFB\x03",
       {"",
        "\xFF\xFD\x03"
        "\xFF\xFB\x01"
        "\xFF\xFD\x1F",
        80, 24}},
      {"NAWS sets the window",
       true,
       "\xFF\xFB\x1F"
       "\xFF\xFA\x1F\0\x84\0\x32\xFF\xF0"s
       "ok",
       {"ok", "", 132, 50}},
      {"NAWS with 255 doubled", true, "\xFF\xFA\x1F\0\xFF\xFF\x01\0\xFF\xF0"s, {"", "", 255, 256}},
      {"NAWS of 0 keeps that dimension", true, "\xFF\xFA\x1F\0\0\0\x1E\xFF\xF0"s, {"", "", 80, 30}},
      {"NAWS of the wrong length is ignored",
       true,
       "\xFF\xFA\x1F\0\x50\0\xFF\xF0"s,
       {"", "", 80, 24}},
      {"the last NAWS counts",
       true,
       "\xFF\xFA\x1F\0\x50\0\x19\xFF\xF0\xFF\xFA\x1F\0\x64\0\x28\xFF\xF0"s,
       {"", "", 100, 40}},
      {"another subnegotiation is read and ignored",
       true,
       "\xFF\xFA\x18\0xterm\xFF\xF0"s
       "ok",
       {"ok", "", 80, 24}},
      {"a subnegotiation over the cap is dropped",
       true,
       "\xFF\xFA\x1F"s + std::string(200, 'x') +
           "\xFF\xF0"
           "ok",
       {"ok", "", 80, 24}},
      {"a NAWS padded past the cap is dropped",
       true,
       "\xFF\xFA\x1F\0\x84\0\x32"s + std::string(2 * kTelnetSubnegotiationCap, '\xFF') +
           "\xFF\xF0ok",
       {"ok", "", 80, 24}},
      {"a subnegotiation without IAC SE ends at the next command",
       true,
       "\xFF\xFA\x1F\0\x84\0\x32\xFF\xFB\x18x"s,
       {"x", "\xFF\xFE\x18", 80, 24}},
      {"other commands are ignored",
       true,
       "a\xFF\xF1\xFF\xF9\xFF\xF6\xFF\xF0"
       "b",
       {"ab", "", 80, 24}},
  };
  return cases;
}

TEST(TelnetTest, OpeningOffersEchoSuppressGoAheadBinaryAndAsksForTheWindow) {
  TelnetState state;
  EXPECT_EQ(TelnetOpening(state), kOpening);
}

TEST(TelnetTest, GoldenCases) {
  for (const Case& c : Cases()) EXPECT_EQ(Decode(c), c.Expected) << c.Name;
}

TEST(TelnetTest, EverySplitDecodesAsOneRead) {
  for (const Case& c : Cases()) {
    // The upper bound is inclusive so that the cut after the last byte is tried too. For CR LF cut
    // at 1, the second read starts with the LF, which must still be swallowed as part of the first
    // read's Enter.
    for (size_t cut = 0; cut <= c.Wire.size(); ++cut) {
      EXPECT_EQ(Decode(c, {cut}), c.Expected) << c.Name << ", cut at " << cut;
    }
  }
}

// Puts a read boundary at every position at once, so sequences that need several states in a row,
// such as a whole NAWS, are resumed at each step.
TEST(TelnetTest, ByteByByteDecodesAsOneRead) {
  for (const Case& c : Cases()) {
    TelnetState state;
    if (c.Opened) TelnetOpening(state);
    Decoded got{"", "", 0, 0};
    for (const char byte : c.Wire) TelnetReceive(state, {&byte, 1}, &got.Data, &got.Reply);
    got.Columns = state.Columns;
    got.Rows = state.Rows;
    EXPECT_EQ(got, c.Expected) << c.Name;
  }
}

TEST(TelnetTest, AnEndlessSubnegotiationIsNotBuffered) {
  TelnetState state;
  std::string data, reply;
  TelnetReceive(state, "\xFF\xFA\x18", &data, &reply);
  // The option byte and 63 of the x's fill the buffer to 64; the next x empties it and the rest
  // are skipped, so the size stays 0 from the first round on.
  for (int i = 0; i < 1000; ++i) {
    TelnetReceive(state, std::string(100, 'x'), &data, &reply);
    ASSERT_LE(state.Sub.size(), kTelnetSubnegotiationCap);
  }
  // Skipping must still watch for IAC SE, or the text after it would be swallowed as well.
  TelnetReceive(state,
                "\xFF\xF0"
                "ok",
                &data, &reply);
  EXPECT_EQ(data, "ok");
  EXPECT_EQ(reply, "");
}

TEST(TelnetTest, EscapeDoublesEvery255AndDecodesBack) {
  // Holds no CR or LF, since the decoder rewrites line ends and the round trip would then not give
  // the same text.
  const std::string text =
      "\xFF"
      "a\xFF\xFF"
      "b\x01\xFF"s;
  // Starts non-empty to show that TelnetEscape appends; the decode below skips these four
  // characters.
  std::string wire = "kept";
  TelnetEscape(text, &wire);
  EXPECT_EQ(wire,
            "kept\xFF\xFF"
            "a\xFF\xFF\xFF\xFF"
            "b\x01\xFF\xFF"s);

  TelnetState state;
  std::string data, reply;
  TelnetReceive(state, wire.substr(4), &data, &reply);
  EXPECT_EQ(data, text);
  EXPECT_EQ(reply, "");
}

// A peer that answers every command it gets, answers included: the behaviour that makes two
// careless sides negotiate for ever. The door must fall silent against it all the same.
std::string CarelessAnswers(std::string_view wire, bool agrees) {
  std::string answers;
  // Steps by three bytes, which holds only because the door sends nothing but whole negotiation
  // commands here.
  for (size_t i = 0; i + 2 < wire.size(); i += 3) {
    const auto verb = static_cast<unsigned char>(wire[i + 1]);
    const bool positive = agrees && (verb == kTelnetWill || verb == kTelnetDo);
    const bool about_peer = verb == kTelnetDo || verb == kTelnetDont;
    // A command about the peer's own side is answered with WILL or WONT, one about the door's side
    // with DO or DONT. DO NAWS thus gets WILL NAWS from an agreeing peer and WONT NAWS from a
    // refusing one, while a refusal gets a refusal back from both.
    const unsigned char answer =
        about_peer ? (positive ? kTelnetWill : kTelnetWont) : (positive ? kTelnetDo : kTelnetDont);
    answers += {static_cast<char>(kTelnetIac), static_cast<char>(answer), wire[i + 2]};
  }
  return answers;
}

TEST(TelnetTest, NegotiationEndsAgainstAPeerThatAnswersEverything) {
  for (const bool agrees : {true, false}) {
    TelnetState state;
    // The door's offers and the peer's own requests cross on the wire.
    std::string to_peer = TelnetOpening(state);
    std::string to_door =
        "\xFF\xFB\x18"
        "\xFF\xFB\x01"
        "\xFF\xFD\x1F"
        "\xFF\xFD\x06"
        "\xFF\xFB\x1F";
    int rounds = 0;
    // The bound of 10 turns an endless negotiation into a failed check instead of a hang.
    while (!to_door.empty() && rounds < 10) {
      std::string data;
      // Adds something only in the first round, where to_peer still holds the opening; the peer's
      // own requests therefore reach the door ahead of its answers.
      to_door += CarelessAnswers(to_peer, agrees);
      // TelnetReceive appends its replies, so the opening has to go first or it would be answered
      // a second time.
      to_peer.clear();
      TelnetReceive(state, to_door, &data, &to_peer);
      EXPECT_EQ(data, "");
      to_door = CarelessAnswers(to_peer, agrees);
      to_peer.clear();
      ++rounds;
    }
    // The first round draws refusals of the unwanted requests; the second brings the peer's
    // answers to those, to which the door says nothing, so the loop ends.
    EXPECT_LE(rounds, 2) << (agrees ? "agreeing" : "refusing") << " peer";
    const TelnetOption on = agrees ? TelnetOption::kYes : TelnetOption::kNo;
    EXPECT_EQ(state.Ours[kOptionEcho], on);
    // The refusing peer first offers NAWS and then answers the door's DO with WONT, so this option
    // goes to kYes and back to kNo, with one DONT sent.
    EXPECT_EQ(state.Theirs[kOptionNaws], on);
    // The peer asked for these two itself, and the door refuses them whichever way the peer
    // answers.
    EXPECT_EQ(state.Theirs[kOptionEcho], TelnetOption::kNo);
    EXPECT_EQ(state.Ours[kOptionNaws], TelnetOption::kNo);
  }
}

}  // namespace
}  // namespace quill
