#include "doorkit/telnet.h"

namespace quill {
namespace {

using Phase = TelnetState::Phase;

// The options the door itself performs, and those it lets the client perform.
bool DoorPerforms(unsigned char option) {
  return option == kOptionEcho || option == kOptionSuppressGoAhead || option == kOptionBinary;
}
bool ClientMayPerform(unsigned char option) {
  return option == kOptionSuppressGoAhead || option == kOptionBinary || option == kOptionNaws;
}

void Send(unsigned char verb, unsigned char option, std::string* reply) {
  reply->push_back(static_cast<char>(kTelnetIac));
  reply->push_back(static_cast<char>(verb));
  reply->push_back(static_cast<char>(option));
}

// WILL and WONT speak of the client's side of an option, DO and DONT of the door's.
void Negotiate(TelnetState& state, unsigned char verb, unsigned char option, std::string* reply) {
  const bool about_client = verb == kTelnetWill || verb == kTelnetWont;
  TelnetOption& side = about_client ? state.Theirs[option] : state.Ours[option];
  const unsigned char agree = about_client ? kTelnetDo : kTelnetWill;
  const unsigned char refuse = about_client ? kTelnetDont : kTelnetWont;

  if (verb == kTelnetWill || verb == kTelnetDo) {
    switch (side) {
      case TelnetOption::kNo:  // a request
        if (about_client ? ClientMayPerform(option) : DoorPerforms(option)) {
          side = TelnetOption::kYes;
          Send(agree, option, reply);
        } else {
          Send(refuse, option, reply);
        }
        break;
      case TelnetOption::kWantYes:  // the answer to the door's offer
        side = TelnetOption::kYes;
        break;
      case TelnetOption::kYes:  // already so
        break;
    }
    return;
  }
  // WONT or DONT: the other side turns the option off, which is acknowledged once; a refusal of
  // the door's offer, or a repeat, gets no answer.
  if (side == TelnetOption::kYes) Send(refuse, option, reply);
  side = TelnetOption::kNo;
}

void ResetSubnegotiation(TelnetState& state) {
  state.Sub.clear();
  state.SubDropped = false;
}

// IAC SE: the subnegotiation is complete.
void EndSubnegotiation(TelnetState& state) {
  const std::string& sub = state.Sub;
  if (!state.SubDropped && sub.size() == 5 && static_cast<unsigned char>(sub[0]) == kOptionNaws) {
    auto word = [&](size_t at) {
      return static_cast<unsigned char>(sub[at]) << 8 | static_cast<unsigned char>(sub[at + 1]);
    };
    // 0 means the client does not know that dimension.
    if (const int columns = word(1); columns > 0) state.Columns = columns;
    if (const int rows = word(3); rows > 0) state.Rows = rows;
  }
  ResetSubnegotiation(state);
}

void SubnegotiationByte(TelnetState& state, unsigned char byte) {
  if (state.SubDropped) return;
  if (state.Sub.size() < kTelnetSubnegotiationCap) {
    state.Sub.push_back(static_cast<char>(byte));
  } else {
    state.Sub.clear();
    state.SubDropped = true;
  }
}

void DataByte(TelnetState& state, unsigned char byte, std::string* data) {
  if (state.AfterCr && (byte == '\n' || byte == '\0')) {
    state.AfterCr = false;  // the second half of CR LF or CR NUL
    return;
  }
  state.AfterCr = byte == '\r';
  data->push_back(byte == '\n' ? '\r' : static_cast<char>(byte));
}

// The byte after an IAC.
void Command(TelnetState& state, unsigned char byte, std::string* data) {
  state.InPhase = Phase::kData;
  if (byte == kTelnetIac) {
    DataByte(state, byte, data);
  } else if (byte >= kTelnetWill && byte <= kTelnetDont) {
    state.Verb = byte;
    state.InPhase = Phase::kOption;
  } else if (byte == kTelnetSb) {
    ResetSubnegotiation(state);
    state.InPhase = Phase::kSub;
  }
  // Any other command (NOP, GA, AYT, a stray SE, ...) means nothing to a door.
}

}  // namespace

std::string TelnetOpening(TelnetState& state) {
  static constexpr struct {
    unsigned char Verb, Option;
  } kOffers[] = {
      {kTelnetWill, kOptionEcho},          {kTelnetWill, kOptionSuppressGoAhead},
      {kTelnetDo, kOptionSuppressGoAhead}, {kTelnetWill, kOptionBinary},
      {kTelnetDo, kOptionBinary},          {kTelnetDo, kOptionNaws},
  };
  std::string wire;
  for (const auto& offer : kOffers) {
    TelnetOption& side =
        offer.Verb == kTelnetWill ? state.Ours[offer.Option] : state.Theirs[offer.Option];
    side = TelnetOption::kWantYes;
    Send(offer.Verb, offer.Option, &wire);
  }
  return wire;
}

void TelnetReceive(TelnetState& state, std::string_view wire, std::string* data,
                   std::string* reply) {
  for (const char c : wire) {
    const auto byte = static_cast<unsigned char>(c);
    switch (state.InPhase) {
      case Phase::kData:
        if (byte == kTelnetIac) {
          state.InPhase = Phase::kCommand;
        } else {
          DataByte(state, byte, data);
        }
        break;
      case Phase::kCommand:
        Command(state, byte, data);
        break;
      case Phase::kOption:
        state.InPhase = Phase::kData;
        Negotiate(state, state.Verb, byte, reply);
        break;
      case Phase::kSub:
        if (byte == kTelnetIac) {
          state.InPhase = Phase::kSubCommand;
        } else {
          SubnegotiationByte(state, byte);
        }
        break;
      case Phase::kSubCommand:
        if (byte == kTelnetIac) {
          SubnegotiationByte(state, byte);
          state.InPhase = Phase::kSub;
        } else if (byte == kTelnetSe) {
          EndSubnegotiation(state);
          state.InPhase = Phase::kData;
        } else {
          // A client that forgot its IAC SE has started another command; the incomplete
          // subnegotiation is dropped (the next IAC SB starts afresh).
          Command(state, byte, data);
        }
        break;
    }
  }
}

void TelnetEscape(std::string_view data, std::string* wire) {
  for (const char c : data) {
    wire->push_back(c);
    if (static_cast<unsigned char>(c) == kTelnetIac) wire->push_back(c);
  }
}

}  // namespace quill
