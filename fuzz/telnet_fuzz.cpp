// Feeds arbitrary wire bytes to the telnet codec, cut into arbitrary reads, and checks what must
// hold for any input: the cuts change nothing, no command leaks into the data, the replies are
// whole negotiation commands and never outnumber the requests, the subnegotiation buffer stays
// under its cap, and escaped data decodes back to itself.
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "doorkit/telnet.h"
#include "testing/fuzz_support.h"

namespace {

using quill::testing::Require;

struct Decoded {
  std::string Data, Reply;
  int Columns = 0, Rows = 0;
};

// The wire in reads of 0 to 7 bytes, cut as the seed says (no cuts when seed is 0).
Decoded Decode(std::string_view wire, bool opened, unsigned seed) {
  quill::TelnetState state;
  if (opened) quill::TelnetOpening(state);
  Decoded got;
  std::minstd_rand cuts(seed);
  while (!wire.empty()) {
    const size_t piece = seed == 0 ? wire.size() : cuts() % 8;
    const std::string_view read = wire.substr(0, piece);
    wire.remove_prefix(read.size());
    quill::TelnetReceive(state, read, &got.Data, &got.Reply);
    Require(state.Sub.size() <= quill::kTelnetSubnegotiationCap);
  }
  got.Columns = state.Columns;
  got.Rows = state.Rows;
  return got;
}

size_t Count(std::string_view bytes, char byte) {
  size_t count = 0;
  for (const char c : bytes) count += c == byte;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the cuts and whether the door has sent its opening; the rest is the
  // wire.
  const bool opened = bytes[0] & 1;
  const unsigned seed = bytes[0] >> 1 | 1;
  const std::string_view wire(reinterpret_cast<const char*>(bytes + 1), size - 1);

  const Decoded whole = Decode(wire, opened, 0);
  const Decoded cut = Decode(wire, opened, seed);
  Require(cut.Data == whole.Data && cut.Reply == whole.Reply && cut.Columns == whole.Columns &&
          cut.Rows == whole.Rows);

  // Every Enter is one '\r' made of at least one CR or LF; a 255 in the data came from an
  // IAC IAC on the wire.
  Require(whole.Data.find('\n') == std::string::npos);
  Require(Count(whole.Data, '\r') <= Count(wire, '\r') + Count(wire, '\n'));
  const char iac = static_cast<char>(quill::kTelnetIac);
  Require(2 * Count(whole.Data, iac) <= Count(wire, iac));

  // Each reply is one IAC WILL/WONT/DO/DONT answering a request of at least three bytes.
  Require(whole.Reply.size() % 3 == 0 && whole.Reply.size() <= wire.size());
  for (size_t i = 0; i < whole.Reply.size(); i += 3) {
    const auto verb = static_cast<unsigned char>(whole.Reply[i + 1]);
    Require(whole.Reply[i] == iac && verb >= quill::kTelnetWill && verb <= quill::kTelnetDont);
  }
  Require(whole.Columns >= 1 && whole.Columns <= 65535 && whole.Rows >= 1 && whole.Rows <= 65535);

  // Data without line ends, escaped, decodes back to itself and asks nothing.
  std::string text;
  for (const char c : wire) {
    if (c != '\r' && c != '\n') text += c;
  }
  std::string escaped;
  quill::TelnetEscape(text, &escaped);
  const Decoded back = Decode(escaped, opened, seed);
  Require(back.Data == text && back.Reply.empty());
  return 0;
}
