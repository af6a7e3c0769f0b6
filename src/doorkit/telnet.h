// The telnet codec: bytes from the wire in, the caller's bytes and the answers to send out. It
// owns no socket; the line feeds it what it reads and writes what it hands back.
//
// At the start the door offers to echo and to suppress go-ahead, and asks for binary in both
// directions and for the window size (NAWS), so that clients send each key at once and leave the
// echo to the door. Options are negotiated by the Q method (RFC 1143) without its queue, since
// the door never changes its mind: each option keeps its state on both sides, each request for
// an option the door does not want gets one refusal, and an answer is never answered, so two
// sides cannot loop. Every other command is read and ignored.
//
// On the wire IAC (255) starts a command and IAC IAC is the data byte 255. The caller's Enter
// arrives as CR LF, CR NUL, a lone CR or a lone LF, and always reaches the door as one '\r'.
// Every state lives in TelnetState, so a command or a CR LF split across two reads decodes as if
// it came in one.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quill {

// Telnet commands and options (RFC 854, 856, 857, 858, 1073).
inline constexpr unsigned char kTelnetSe = 240;  // end of subnegotiation
inline constexpr unsigned char kTelnetSb = 250;  // start of subnegotiation
inline constexpr unsigned char kTelnetWill = 251;
inline constexpr unsigned char kTelnetWont = 252;
inline constexpr unsigned char kTelnetDo = 253;
inline constexpr unsigned char kTelnetDont = 254;
inline constexpr unsigned char kTelnetIac = 255;
inline constexpr unsigned char kOptionBinary = 0;
inline constexpr unsigned char kOptionEcho = 1;
inline constexpr unsigned char kOptionSuppressGoAhead = 3;
inline constexpr unsigned char kOptionNaws = 31;

// A subnegotiation longer than this (option byte included) is read to its end and dropped.
inline constexpr size_t kTelnetSubnegotiationCap = 64;

// One side of one option (RFC 1143, without the queue).
enum class TelnetOption : uint8_t { kNo, kWantYes, kYes };

struct TelnetState {
  enum class Phase : uint8_t {
    kData,        // plain data
    kCommand,     // after IAC
    kOption,      // after IAC WILL/WONT/DO/DONT, waiting for the option byte
    kSub,         // inside IAC SB ... IAC SE
    kSubCommand,  // after an IAC inside a subnegotiation
  };
  Phase InPhase = Phase::kData;
  unsigned char Verb = 0;   // the WILL/WONT/DO/DONT waiting for its option
  bool AfterCr = false;     // the last data byte was a CR: a LF or NUL now is part of that Enter
  std::string Sub;          // the subnegotiation so far (option byte first), up to the cap
  bool SubDropped = false;  // the subnegotiation outgrew the cap and is being skipped
  std::array<TelnetOption, 256> Ours{};    // what the door does (its WILL/WONT)
  std::array<TelnetOption, 256> Theirs{};  // what the client does (its WILL/WONT)
  int Columns = 80, Rows = 24;  // the client's window, as its last NAWS said (1 to 65535)
};

// The offers sent at the start: WILL ECHO, WILL SUPPRESS-GO-AHEAD, DO SUPPRESS-GO-AHEAD,
// WILL BINARY, DO BINARY, DO NAWS. Call once, before the first TelnetReceive.
std::string TelnetOpening(TelnetState& state);

// Decodes bytes read from the wire: appends the caller's bytes to *data (each Enter as one
// '\r', IAC IAC as 255) and the bytes to send back to *reply.
void TelnetReceive(TelnetState& state, std::string_view wire, std::string* data,
                   std::string* reply);

// Appends data to *wire with every 255 doubled.
void TelnetEscape(std::string_view data, std::string* wire);

}  // namespace quill
