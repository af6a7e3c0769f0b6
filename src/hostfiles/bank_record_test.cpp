#include "hostfiles/bank_record.h"

#include <gtest/gtest.h>

#include <string>

#include "base/clock.h"
#include "doorkit/local_console.h"
#include "hostfiles/host_paths.h"
#include "hostfiles/lock_files.h"
#include "hostfiles/node_info.h"
#include "hostfiles/run.h"
#include "testing/fake_clock.h"
#include "testing/host_fixture.h"

namespace quill {
namespace {

using testing::HostFixture;

// bank.dat in a fresh program directory, the caller at `index`, waits on a clock that takes no
// time but counts it.
class BankFileTest : public ::testing::Test {
 protected:
  void SetUp() override { run_.ProgramDir = host_.ProgramDir(); }

  void WriteBankFile(const std::string& bytes) { host_.WriteFile("program/bank.dat", bytes); }
  std::string BankFile() const { return host_.ReadFile("program/bank.dat"); }

  HostFixture host_;
  testing::FakeClock clock_;
  SystemFiles files_;
  Env env_{clock_, files_};
  quill::Run run_{env_};
};

std::string Bytes(const BankRecord& record) {
  const auto encoded = EncodeBankRecord(record);
  // Built from a range, so zero bytes inside a record stay in the string.
  return std::string(encoded.begin(), encoded.end());
}

TEST(BankRecordTest, FieldsAreLittleEndianInTheirOrder) {
  const BankRecord record{0x0102, -2, 30000};
  // The low byte comes first: -2 is 0xFFFE and gives FE FF, 30000 is 0x7530 and gives 30 75.
  EXPECT_EQ(Bytes(record), std::string("\x02\x01\xFE\xFF\x30\x75", 6));
  EXPECT_EQ(DecodeBankRecord(EncodeBankRecord(record)), record);
  const BankRecord extremes{-32768, 32767, -1};
  EXPECT_EQ(DecodeBankRecord(EncodeBankRecord(extremes)), extremes);
}

TEST_F(BankFileTest, ReadsTheCallersRecordAndZerosWhereThereIsNone) {
  const std::string three = Bytes({1, 2, 3}) + Bytes({4, 5, 6}) + Bytes({7, 8, 9});
  const struct {
    const char* Name;
    std::string File;
    uint16_t Index;
    BankRecord Expected;
  } cases[] = {
      {"first", three, 0, {1, 2, 3}},
      {"middle", three, 1, {4, 5, 6}},
      {"last", three, 2, {7, 8, 9}},
      {"just past the end", three, 3, {}},
      {"far past the end", three, 65535, {}},
      {"empty file", "", 0, {}},
      {"torn record at the end: what is there, zeros for the rest",
       three + "\x0A\x0B\x0C",
       3,
       {0x0B0A, 0x000C, 0}},
  };
  for (const auto& c : cases) {
    WriteBankFile(c.File);
    // Index 3 starts at byte 18, just where the three whole records end; the torn case has 0A 0B
    // 0C there, which decode with zero padding to 0x0B0A, 0x000C and 0.
    run_.PlayerIndex = c.Index;
    // Values that no case expects, so a field left unset by the read shows up, above all where
    // zeros are expected.
    run_.BankAccount = run_.BankAccountOnDisk = {99, 99, 99};
    run_.BankRecordRead = false;
    ReadBankRecord(run_);
    EXPECT_EQ(run_.BankAccount, c.Expected) << c.Name;
    EXPECT_EQ(run_.BankAccountOnDisk, c.Expected) << c.Name;
    EXPECT_TRUE(run_.BankRecordRead) << c.Name;
    EXPECT_EQ(BankFile(), c.File) << c.Name;  // reading changes nothing
  }
}

}  // namespace
}  // namespace quill
