/*
 * Runs small bodies that end in different ways through RunProgram, and checks the exit code it
 * returns, what the exit procedures were shown and what went to standard error. RunWithMarkedExits
 * gathers these into an Ended for most tests. The test of causes calls RunProgram itself, as it
 * has to hand over a SignalSource and read the Cause.
 */
#include "base/program_end.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/signal_wait.h"
#include "testing/system_env.h"

namespace quill {
namespace {

// What the exit procedures saw of the program's end, and what was left to report.
struct Ended {
  int ExitCode = -1;
  std::vector<std::string> Procedures;  // in the order they ran, with the ending each saw
  std::string Report;
};

// Runs a body after installing three exit procedures that note how the program is ending.
Ended RunWithMarkedExits(const std::function<void(ExitProcedures&)>& body) {
  Ended ended;
  ::testing::internal::CaptureStderr();
  // The capture has to be on before this call, as the report is written while RunProgram runs.
  ended.ExitCode = RunProgram([&](ExitProcedures& exits) {
    for (const char* name : {"first", "second", "third"}) {
      // The name is captured by value because the loop variable is gone when the procedure runs.
      // An entry reads "third 101 fault", or "third 0" where the end carries no fault.
      exits.Install([&ended, name](ProgramEnding& ending) {
        ended.Procedures.push_back(std::string(name) + " " + std::to_string(ending.ExitCode) +
                                   (ending.Fault ? " fault" : ""));
      });
    }
    // The body runs after the three installs, so a procedure it installs itself runs before them.
    body(exits);
  });
  ended.Report = ::testing::internal::GetCapturedStderr();
  return ended;
}

TEST(ProgramEndTest, EveryEndRunsEachExitProcedureOnceLastInstalledFirst) {
  testing::SystemEnv system;
  const struct {
    const char* Name;
    std::function<void(ExitProcedures&)> Body;
    int ExitCode;
    bool Fault;
  } cases[] = {
      {"the body returns", [](ExitProcedures&) {}, 0, false},
      {"a planned end", [](ExitProcedures&) { EndProgram(0); }, 0, false},
      {"Ctrl-Break", [](ExitProcedures&) { EndProgram(255); }, 255, false},
      {"a run-time error", [&](ExitProcedures&) { RaiseRunTimeError(system.RunEnv, 101, nullptr); },
       101, true},
      {"memory that cannot be had", [](ExitProcedures&) { throw std::bad_alloc(); }, 203, true},
      {"a string too long for any heap",
       [](ExitProcedures&) { std::string().resize(std::string().max_size() + 1); }, 203, true},
      {"a position out of range", [](ExitProcedures&) { (void)std::string("ab").at(5); }, 201,
       true},
      {"another standard exception", [](ExitProcedures&) { throw std::runtime_error("x"); }, 217,
       true},
      {"something that is no exception class", [](ExitProcedures&) { throw 7; }, 217, true},
  };
  for (const auto& c : cases) {
    const Ended ended = RunWithMarkedExits(c.Body);
    EXPECT_EQ(ended.ExitCode, c.ExitCode) << c.Name;
    // For the run-time error this is "101 fault", so the list must be "third 101 fault", "second
    // 101 fault", "first 101 fault". Comparing whole vectors catches a procedure that ran twice,
    // was left out or ran out of turn.
    const std::string seen = std::to_string(c.ExitCode) + (c.Fault ? " fault" : "");
    EXPECT_EQ(ended.Procedures,
              (std::vector<std::string>{"third " + seen, "second " + seen, "first " + seen}))
        << c.Name;
    // Checked both ways: a fault must open the report with its code, and an end without one must
    // not.
    EXPECT_EQ(ended.Report.starts_with("Runtime error " + std::to_string(c.ExitCode) + " at "),
              c.Fault)
        << c.Name << ": " << ended.Report;
  }
}

// The body's return is the planned end: exit code 0 for the cause it returns, which every exit
// procedure sees; an end the body throws keeps its own, and a Ctrl-Break that came after the
// body's last wait ends the run as one either way.
TEST(ProgramEndTest, TheBodysReturnEndsTheRunWithTheCauseItReturns) {
  const struct {
    const char* Name;
    ProgramBody Body;
    bool CtrlBreakAfter;
    int ExitCode;
    EndCause Cause;
  } cases[] = {
      {"it returns the caller's way out", [](ExitProcedures&) { return EndCause::kLeftAtSquare; },
       false, 0, EndCause::kLeftAtSquare},
      {"it returns another way out", [](ExitProcedures&) { return EndCause::kLeftAtEntrance; },
       false, 0, EndCause::kLeftAtEntrance},
      {"it throws an end", [](ExitProcedures&) -> EndCause { EndProgram(0, EndCause::kEjected); },
       false, 0, EndCause::kEjected},
      {"it returns, a Ctrl-Break pending", [](ExitProcedures&) { return EndCause::kLeftAtSquare; },
       true, 255, EndCause::kCtrlBreak},
      {"it throws an end, a Ctrl-Break pending",
       [](ExitProcedures&) -> EndCause { EndProgram(0, EndCause::kTimeUsedUp); }, true, 255,
       EndCause::kCtrlBreak},
  };
  for (const auto& c : cases) {
    // A signal descriptor that holds what a signalfd gives for a SIGINT.
    int pipe_ends[2];
    // O_NONBLOCK makes a read of the empty pipe fail with EAGAIN; a blocking read would wait for
    // ever, since the write end stays open here.
    ASSERT_EQ(::pipe2(pipe_ends, O_NONBLOCK | O_CLOEXEC), 0);
    if (c.CtrlBreakAfter) {
      // TakeSignals looks at ssi_signo alone, so the zeroed rest does not matter. It counts whole
      // records, so the write must carry a complete one.
      signalfd_siginfo interrupt{};
      interrupt.ssi_signo = SIGINT;
      ASSERT_EQ(::write(pipe_ends[1], &interrupt, sizeof interrupt), ssize_t{sizeof interrupt});
    }
    SignalSource signals{.Fd = pipe_ends[0]};
    std::vector<std::pair<int, EndCause>> seen;
    const int exit_code = RunProgram(
        [&](ExitProcedures& exits) {
          for (int i = 0; i < 2; ++i) {
            exits.Install([&seen](ProgramEnding& ending) {
              seen.emplace_back(ending.ExitCode, ending.Cause);
            });
          }
          return c.Body(exits);
        },
        &signals);
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    EXPECT_EQ(exit_code, c.ExitCode) << c.Name;
    // Two equal entries, one for each procedure: with a Ctrl-Break pending, 255 and kCtrlBreak
    // twice, although the body itself returned or threw an end of code 0.
    EXPECT_EQ(seen, (std::vector<std::pair<int, EndCause>>(2, {c.ExitCode, c.Cause}))) << c.Name;
  }
}

TEST(ProgramEndTest, AnExceptionHasNoCodeAddressAndTheReportSaysSo) {
  const Ended ended = RunWithMarkedExits([](ExitProcedures&) { throw std::bad_alloc(); });
  EXPECT_EQ(ended.Report, "Runtime error 203 at 0000:0000.\n");
}

TEST(ProgramEndTest, AnExitProcedureThatFailsHandsOnItsEndAndTheEarlierOnesStillRun) {
  testing::SystemEnv system;
  const struct {
    const char* Name;
    std::function<void()> Failure;
    int ExitCode;
  } cases[] = {
      {"a run-time error", [&] { RaiseRunTimeError(system.RunEnv, 101, nullptr); }, 101},
      {"memory that cannot be had", [] { throw std::bad_alloc(); }, 203},
      {"a planned end keeps the fault", [] { EndProgram(0); }, 0},
  };
  for (const auto& c : cases) {
    const Ended ended = RunWithMarkedExits([&](ExitProcedures& exits) {
      // Installed last, so it runs first: the three marked procedures see the end its failure
      // left, not the one that started the exit.
      exits.Install([&](ProgramEnding&) { c.Failure(); });
      // No case expects 100, so a run that kept this first code would fail.
      RaiseRunTimeError(system.RunEnv, 100, nullptr);
    });
    EXPECT_EQ(ended.ExitCode, c.ExitCode) << c.Name;
    // " fault" is expected even for EndProgram(0): it changes the code from 100 to 0, but the
    // fault raised before stays, giving "third 0 fault".
    const std::string seen = std::to_string(c.ExitCode) + " fault";
    EXPECT_EQ(ended.Procedures,
              (std::vector<std::string>{"third " + seen, "second " + seen, "first " + seen}))
        << c.Name;
  }
}

TEST(ProgramEndTest, AReportedFaultIsNotReportedAgain) {
  const Ended ended = RunWithMarkedExits([](ExitProcedures& exits) {
    // Runs before the marked procedures and clears the fault, which leaves nothing to report,
    // while the exit code stays 203.
    exits.Install([](ProgramEnding& ending) { ending.Fault.reset(); });
    throw std::bad_alloc();
  });
  EXPECT_EQ(ended.ExitCode, 203);
  EXPECT_EQ(ended.Report, "");
}

}  // namespace
}  // namespace quill
