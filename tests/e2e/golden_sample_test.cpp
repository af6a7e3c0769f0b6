// What a sysop does first with a fresh program directory, run through the real executables:
// make-sample-keld writes a sample KELD directory, QUILLABY CONFIG registers the module in its
// module list, the sample's caller walks into the square and leaves, and quill-records lists the
// records. What they print and write must be the golden files' in tests/golden/sample/, byte for
// byte, with the test's temporary directory written as "<root>"; so an executable built for
// another machine gives what the x86-64 build gave when the files were written. To write them
// anew: QUILL_REGENERATE_GOLDEN=1 build/test/quill_release_checks --gtest_filter='GoldenSample*',
// and read the diff.
#include <filesystem>

#include "e2e_support.h"
#include "golden_support.h"

namespace quill::testing {
namespace {

// The files make-sample-keld writes into the sample directory.
constexpr const char* kSampleFiles[] = {"player.dat",       "info.1",       "node1.dat",
                                        "lognow.txt",       "3rdparty.dat", "node1-stdio.dat",
                                        "node1-socket.dat", "DOOR32.SYS"};

std::string WithRootNamed(std::string text, const std::string& root) {
  for (size_t at = text.find(root); at != std::string::npos; at = text.find(root, at)) {
    text.replace(at, root.size(), "<root>");
  }
  return text;
}

TEST(GoldenSample, SampleDirectoryRegistrationAndAVisitByteForByte) {
  HostFixture fixture;
  // The path as the program finds its own directory and the working directory: the real one.
  const std::string root = std::filesystem::canonical(fixture.Root()).string();
  const std::string program = root + "/quillaby", keld = root + "/keld";
  std::filesystem::create_directories(program);
  const std::string tool = InstallProgram(program, "make-sample-keld");
  const std::string quillaby = InstallBinary(program);
  const std::string records = InstallProgram(program, "quill-records");
  std::filesystem::copy_file(ProgramFile("names.txt"), program + "/names.txt");

  PipedProgram sample(ProgramCommand({tool, keld}), root);
  EXPECT_EQ(sample.WaitExit(), 0) << sample.Log();
  EXPECT_EQ(sample.Log(), "");
  ExpectGolden("sample/make-sample-keld.out", WithRootNamed(sample.Output(), root));
  for (const char* name : kSampleFiles) {
    ExpectGolden(std::string("sample/keld/") + name,
                 WithRootNamed(fixture.ReadFile(std::string("keld/") + name), root));
  }
  EXPECT_EQ(fixture.ReadFile("quillaby/bank.dat"), "");

  {
    // Wide enough that the prompt with the directory's path never wraps.
    PtyTerminal term(ProgramCommand({quillaby, "CONFIG"}), keld, 25, 160);
    ASSERT_TRUE(term.WaitFor("Please enter your KELD path")) << term.ScreenText();
    term.Send("\r");
    ASSERT_TRUE(term.WaitFor("<MORE>")) << term.ScreenText();
    term.Send(" ");
    ASSERT_TRUE(term.WaitFor("(Q)uit CONFIG")) << term.ScreenText();
    term.Send("q");
    EXPECT_EQ(term.WaitExit(), 0) << term.ScreenText();
    ExpectGolden("sample/config.bytes", WithRootNamed(term.RawOutput(), root));
  }
  ExpectGolden("sample/registered/3rdparty.dat",
               WithRootNamed(fixture.ReadFile("keld/3rdparty.dat"), root));

  {
    PtyTerminal term(ProgramCommand({quillaby, "1", keld + "/"}), keld);
    WalkIntoTheSquare(term);
    term.Send("g");
    ASSERT_TRUE(term.WaitFor("<MORE>")) << term.ScreenText();
    term.Send(" ");
    EXPECT_EQ(term.WaitExit(), 0) << term.ScreenText();
  }
  ExpectGolden("sample/visited/player.dat", fixture.ReadFile("keld/player.dat"));
  ExpectGolden("sample/visited/bank.dat", fixture.ReadFile("quillaby/bank.dat"));
  ExpectGolden("sample/visited/lognow.txt", fixture.ReadFile("keld/lognow.txt"));
  EXPECT_FALSE(fixture.Exists("keld/player.daX"));
  EXPECT_FALSE(fixture.Exists("keld/ERROR.LOG"));

  PipedProgram listing(ProgramCommand({records, keld + "/"}), root);
  EXPECT_EQ(listing.WaitExit(), 0) << listing.Log();
  EXPECT_EQ(listing.Log(), "");
  ExpectGolden("sample/visited/quill-records.out", WithRootNamed(listing.Output(), root));
}

}  // namespace
}  // namespace quill::testing
