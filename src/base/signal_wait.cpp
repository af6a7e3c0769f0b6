#include "base/signal_wait.h"

#include "base/clock.h"

namespace quill {
namespace {

// Set once by the line; reached from the waits of every floor, as the signal flags are.
int g_wake_fd = -1;
void (*g_act)(void*) = nullptr;
void* g_act_context = nullptr;
int g_held = 0;

void ActOnSignals() {
  if (g_act != nullptr && g_held == 0) g_act(g_act_context);
}

}  // namespace

void UseSignalWake(int fd, void (*act)(void*), void* context) {
  g_wake_fd = fd;
  g_act = act;
  g_act_context = context;
}

int SignalWakeFd() { return g_held == 0 ? g_wake_fd : -1; }

void PauseMs(Clock& clock, int milliseconds) {
  const int64_t end = clock.NowMs() + milliseconds;
  for (;;) {
    ActOnSignals();
    const int64_t left = end - clock.NowMs();
    if (left <= 0) return;
    clock.SleepMs(static_cast<int>(left));
  }
}

SignalsHeld::SignalsHeld() { ++g_held; }
SignalsHeld::~SignalsHeld() { --g_held; }
bool SignalsAreHeld() { return g_held > 0; }

}  // namespace quill
