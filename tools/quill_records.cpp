// quill-records: the sysop's look at the records the module keeps and changes, installed beside
// QUILLABY. It lists each player's market fields from KELD's player.dat with the player's bank
// record from bank.dat, checks that the files fit each other (sizes, records past player.dat's
// end, a journal slot that a killed run left uncleared and what it holds), and prints a table or
// JSON, with the records that runs in the market hold now. It changes nothing, except with
// --new-game: after KELD's reset the bank's records (indexed by KELD's player numbers) belong to
// players who are gone, so bank.dat and the journal are emptied after a backup copy of each,
// where no run is on, and no run can start meanwhile.
//
//   quill-records [--json] [KELD_DIR [PROGRAM_DIR]]
//   quill-records --new-game [KELD_DIR [PROGRAM_DIR]]
//
// KELD_DIR defaults to the current directory, PROGRAM_DIR (where bank.dat is) to this tool's own.
// Exit code: 0 when the files fit each other (or the new game is set up), 1 when a check failed
// (or a run may be on), 2 for a file that cannot be read, a wrong command line or a directory of
// its own that cannot be told; a failed change ends as the module's run-time errors do, with the
// DOS error number.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bounded_file.h"
#include "base/env.h"
#include "base/file_case.h"
#include "base/note_sink.h"
#include "base/program_dir.h"
#include "base/program_end.h"
#include "hostfiles/bank_record.h"
#include "hostfiles/checked_file.h"
#include "hostfiles/host_paths.h"
#include "hostfiles/lock_files.h"
#include "hostfiles/node_info.h"
#include "hostfiles/player_record.h"
#include "hostfiles/record_hold.h"
#include "hostfiles/record_journal.h"
#include "hostfiles/run.h"

namespace quill {
namespace {

// PlayerIndex is 16 bits: no file holds more records than that.
constexpr size_t kMaxRecords = 65536;

struct Options {
  bool Json = false;
  bool NewGame = false;
  std::string KeldDir, ProgramDir;
  bool ProgramDirNamed = false;  // else the tool's own, found at start
};

// A file read whole, or why it could not be.
struct FileBytes {
  // A missing file has Present false and an empty Failure. A file that is there but could not be
  // read has Present true and the reason in Failure. The two cases lead to different exit codes.
  std::string Path;
  bool Present = false;
  std::string Bytes;
  std::string Failure;  // empty when read
};

// Repair is worked out only when PlayerPresent is true. Otherwise it keeps its default value, and
// the text for the slot is chosen by PlayerPresent first.
struct UnclearedSlot {
  JournalEntry Entry;
  bool PlayerPresent = false;  // player.dat holds the slot's record
  JournalRepair Repair;        // what the player's next run writes
};

// A record as the nodes' info.<N> files name it.
struct NodeCaller {
  std::string Name;                // the first file's
  std::vector<std::string> Nodes;  // each file's <N>, by node number
};

struct Report {
  FileBytes Players, Bank, Journal;
  std::map<uint16_t, NodeCaller> Callers;  // from the nodes' info.<N>
  std::vector<bool> Held;                  // for each record of player.dat: a run holds it now
  std::vector<UnclearedSlot> Uncleared;
  std::vector<std::string> Problems;
  // What is worth knowing but is no fault of the files: a torn journal slot that no run acts on.
  std::vector<std::string> Notes;
};

void PrintUsage(std::FILE* to) {
  std::fputs(
      "usage: quill-records [--json] [KELD_DIR [PROGRAM_DIR]]\n"
      "       quill-records --new-game [KELD_DIR [PROGRAM_DIR]]\n"
      "Lists each player's market fields from KELD_DIR/player.dat (default: the current\n"
      "directory) and bank record from PROGRAM_DIR/bank.dat (default: this tool's directory),\n"
      "and checks that player.dat, bank.dat and bank.jnl fit each other. Names come from the\n"
      "nodes' info.<N> files, and so do the nodes of the runs in the market now (\"in market\":\n"
      "a run holds the record). It changes nothing; --new-game, for a KELD reset, copies\n"
      "bank.dat and bank.jnl aside and empties both, and refuses while a run holds a record\n"
      "or player.daX is there. Exit code 0: the files fit (the bank is emptied);\n"
      "1: a check failed (a run may be on); 2: a file could not be read, or this tool's\n"
      "directory cannot be told.\n",
      to);
}

// ENOENT is not counted as a failure here, because a missing file has a meaning of its own for
// each of the three files; Inspect decides whether that is a problem.
FileBytes ReadWhole(FileSystem& files, const std::string& path, size_t bound) {
  FileBytes file;
  file.Path = path;
  const int error = ReadBoundedFile(files, path, bound, &file.Bytes);
  file.Present = error != ENOENT;
  if (error != 0 && error != ENOENT) file.Failure = FileReadFailureText(error, bound);
  return file;
}

// Text of a record or a file, printable: bytes outside plain ASCII as \xNN (code page 437).
std::string Printable(std::string_view text) {
  std::string out;
  for (const unsigned char c : text) {
    // The backslash is escaped too, as \x5C, so a \x in the output always starts an escape and
    // cannot come from the text itself.
    if (c >= 32 && c < 127 && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      out += escape;
    }
  }
  return out;
}

// Printable runs first, so no control or non-ASCII byte reaches the JSON string and only quotes
// and backslashes are left to escape. Byte 0x81 becomes \x81 and then \\x81, which a JSON parser
// turns back into the \x81 that the table shows.
std::string Json(std::string_view text) {
  std::string out = "\"";
  for (const char c : Printable(text)) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The division drops a partial record at the end: with records of 100 bytes, a file of 250 bytes
// counts 2. CheckSizes reports the remainder.
size_t Records(const FileBytes& file, size_t size) { return file.Bytes.size() / size; }

// Bytes past the file's end read as zero, so callers may ask for any index. With kSize 10 and a
// file of 25 bytes, index 2 copies the 5 bytes from offset 20 and leaves 5 zeros, and index 3
// gives a record of zeros only.
template <size_t kSize>
std::array<uint8_t, kSize> RecordAt(const FileBytes& file, size_t index) {
  std::array<uint8_t, kSize> record{};
  const size_t at = index * kSize;
  if (at < file.Bytes.size()) {
    std::memcpy(record.data(), file.Bytes.data() + at, std::min(kSize, file.Bytes.size() - at));
  }
  return record;
}

PlayerRecord PlayerAt(const Report& report, size_t index) {
  return DecodePlayerRecord(RecordAt<kPlayerRecordSize>(report.Players, index));
}
BankRecord BankAt(const Report& report, size_t index) {
  return DecodeBankRecord(RecordAt<kBankRecordSize>(report.Bank, index));
}

// The names of the callers that the nodes' info.<N> files name, and the records they name
// that player.dat does not hold.
void ReadNodeNames(Env& env, const std::string& keld_dir, Report& report) {
  std::vector<std::string> files;
  if (env.Files.ListDirectory(keld_dir, &files) != 0) return;
  std::erase_if(files, [](const std::string& name) {
    return name.size() <= 5 || strncasecmp(name.c_str(), "info.", 5) != 0 ||
           name.find_first_not_of("0123456789", 5) != std::string::npos;
  });
  // By node number: the shorter number first, then digit by digit (no number is too long).
  std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  const size_t players = Records(report.Players, kPlayerRecordSize);
  for (const std::string& name : files) {
    std::string content;
    const int error = ReadBoundedFile(env.Files, keld_dir + name, kNodeInfoBound, &content);
    if (error != 0) {
      report.Problems.push_back(name + ": " + FileReadFailureText(error, kNodeInfoBound));
      continue;
    }
    Run run(env);
    try {
      ParseNodeInfo(content, run, name);
    } catch (const ProgramEnd&) {
      report.Problems.push_back(name +
                                " cannot be read as KELD writes it (the node's caller "
                                "would get a run-time error)");
      continue;
    }
    if (run.PlayerIndex >= players) {
      report.Problems.push_back(name + " names player " + std::to_string(run.PlayerIndex) +
                                ", past player.dat's end (" + std::to_string(players) +
                                " records): that node's caller gets run-time error 100");
    }
    NodeCaller& caller = report.Callers[run.PlayerIndex];
    if (caller.Nodes.empty()) caller.Name = run.DisplayName;
    caller.Nodes.push_back(name.substr(5));
  }
}

// Needs the three files already read into the report. The partial-record test is the same for all
// of them, so it runs over a small table that pairs each file with its record size and the word
// for its unit.
void CheckSizes(Report& report) {
  const struct {
    FileBytes* File;
    size_t Size;
    const char* What;
  } files[] = {{&report.Players, kPlayerRecordSize, "record"},
               {&report.Bank, kBankRecordSize, "record"},
               {&report.Journal, kJournalSlotSize, "slot"}};
  for (const auto& f : files) {
    const size_t torn = f.File->Bytes.size() % f.Size;
    if (torn != 0) {
      report.Problems.push_back(f.File->Path + " is " + std::to_string(f.File->Bytes.size()) +
                                " bytes: " + std::to_string(Records(*f.File, f.Size)) + " " +
                                f.What + "s of " + std::to_string(f.Size) + " bytes and " +
                                std::to_string(torn) + " bytes of a partial one");
    }
  }
  const size_t players = Records(report.Players, kPlayerRecordSize);
  // Only for a file that is there; Inspect has already reported a missing one.
  if (report.Players.Present && players == 0) {
    report.Problems.push_back(report.Players.Path + " holds no record");
  }
  // Rounded up, unlike Records, so that a partial last record also counts as lying past the end:
  // with records of 10 bytes, 25 bytes give (25 + 9) / 10 = 3.
  const size_t banks = (report.Bank.Bytes.size() + kBankRecordSize - 1) / kBankRecordSize;
  // Only a bank that is longer than player.dat is a problem. A shorter one is accepted, and the
  // printers show the players beyond it as having no bank record.
  if (banks > players) {
    size_t holding = 0;
    // A record counts as empty when it decodes to the same values as a default BankRecord. A
    // partial last record is compared with zeros in place of its absent bytes.
    for (size_t i = players; i < banks; ++i) holding += BankAt(report, i) == BankRecord{} ? 0 : 1;
    report.Problems.push_back(
        report.Bank.Path + " holds " + std::to_string(banks - players) + " records past " +
        "player.dat's end (players " + std::to_string(players) + " to " +
        std::to_string(banks - 1) + "), " + std::to_string(holding) +
        " of them not empty: a bank of players KELD no longer has (after a KELD reset: "
        "quill-records --new-game)");
  }
}

void CheckJournal(Report& report) {
  const size_t players = Records(report.Players, kPlayerRecordSize);
  const std::string& bytes = report.Journal.Bytes;
  for (size_t slot = 0; slot * kJournalSlotSize < bytes.size(); ++slot) {
    const size_t at = slot * kJournalSlotSize;
    const size_t length = std::min(kJournalSlotSize, bytes.size() - at);
    const auto data = std::span(reinterpret_cast<const uint8_t*>(bytes.data()) + at, length);
    if (std::all_of(data.begin(), data.end(), [](uint8_t b) { return b == 0; })) continue;
    const auto entry = DecodeJournalEntry(data, static_cast<uint16_t>(slot));
    if (!entry) {
      // A slot torn by a kill or a power loss before its save touched either file: the files are
      // as that save found them, and the player's next save writes over it.
      report.Notes.push_back(report.Journal.Path + " slot " + std::to_string(slot) +
                             " holds bytes that are no save (torn by a kill or a power loss "
                             "while it was written, or not the module's): no run acts on them");
      continue;
    }
    UnclearedSlot uncleared;
    uncleared.Entry = *entry;
    uncleared.PlayerPresent = slot < players;
    if (uncleared.PlayerPresent) {
      uncleared.Repair = RepairFor(*entry, RecordAt<kPlayerRecordSize>(report.Players, slot),
                                   RecordAt<kBankRecordSize>(report.Bank, slot));
    }
    report.Problems.push_back(
        report.Journal.Path + " slot " + std::to_string(slot) + " is not cleared: a save of " +
        "player " + std::to_string(slot) + " that a run left unfinished; " +
        (!uncleared.PlayerPresent ? "player.dat no longer holds that record, so no run finishes it"
         : uncleared.Repair.Player || uncleared.Repair.Bank
             ? "the player's next run finishes it"
             : "the files have moved on since, so the player's next run only clears it"));
    report.Uncleared.push_back(uncleared);
  }
}

Report Inspect(Env& env, const Options& options) {
  Report report;
  report.Players = ReadWhole(env.Files, ResolveFileCase(env.Files, options.KeldDir + "player.dat"),
                             kMaxRecords * kPlayerRecordSize);
  report.Bank = ReadWhole(env.Files, BankFilePath(env.Files, options.ProgramDir),
                          kMaxRecords * kBankRecordSize);
  report.Journal =
      ReadWhole(env.Files, JournalFilePath(options.ProgramDir), kMaxRecords * kJournalSlotSize);
  if (!report.Players.Present) report.Problems.push_back(report.Players.Path + " is not there");
  if (!report.Bank.Present) {
    report.Problems.push_back(report.Bank.Path + " is not there: QUILLABY CONFIG creates it");
  }
  for (const FileBytes* file : {&report.Players, &report.Bank, &report.Journal}) {
    if (!file->Failure.empty()) report.Problems.push_back(file->Path + ": " + file->Failure);
  }
  ReadNodeNames(env, options.KeldDir, report);
  if (report.Players.Failure.empty()) {
    report.Held =
        HeldRecords(env.Files, report.Players.Path, 0, Records(report.Players, kPlayerRecordSize));
  }
  CheckSizes(report);
  CheckJournal(report);
  return report;
}

// Covers only the three data files, and only read errors. A missing file or an unreadable info.<N>
// is in Problems alone and so leads to exit code 1, not 2.
bool Unreadable(const Report& report) {
  return !report.Players.Failure.empty() || !report.Bank.Failure.empty() ||
         !report.Journal.Failure.empty();
}

std::string Name(const Report& report, size_t index) {
  const auto it = report.Callers.find(static_cast<uint16_t>(index));
  return it == report.Callers.end() ? "" : it->second.Name;
}

// The nodes whose info.<N> names a record.
std::vector<std::string> Nodes(const Report& report, size_t index) {
  const auto it = report.Callers.find(static_cast<uint16_t>(index));
  return it == report.Callers.end() ? std::vector<std::string>{} : it->second.Nodes;
}

bool Held(const Report& report, size_t index) {
  return index < report.Held.size() && report.Held[index];
}

// Where a held record's run is: "node 2" (or "nodes 2,5" where more name the record), "yes"
// where no info.<N> tells; "" for a record no run holds.
std::string InMarket(const Report& report, size_t index) {
  if (!Held(report, index)) return "";
  const std::vector<std::string> nodes = Nodes(report, index);
  if (nodes.empty()) return "yes";
  std::string text = nodes.size() == 1 ? "node " : "nodes ";
  for (size_t i = 0; i < nodes.size(); ++i) text += (i == 0 ? "" : ",") + nodes[i];
  return text;
}

// A record's fields that a save changes, before and after.
std::string SaveFields(const PlayerRecord& player, const BankRecord& bank) {
  return "gold " + std::to_string(player.Gold) + ", bank gold " + std::to_string(player.BankGold) +
         ", hit points " + std::to_string(player.HitPoints) + ", forest fights " +
         std::to_string(player.ForestFights) + ", player fights " +
         std::to_string(player.PlayerFights) + "; in the bank: forest fights " +
         std::to_string(bank.BankForestFights) + ", player fights " +
         std::to_string(bank.BankPlayerFights) + ", hit points " +
         std::to_string(bank.BankHitPoints);
}

std::string BankJson(const BankRecord& bank) {
  return "{\"forest_fights\": " + std::to_string(bank.BankForestFights) +
         ", \"player_fights\": " + std::to_string(bank.BankPlayerFights) +
         ", \"hit_points\": " + std::to_string(bank.BankHitPoints) + "}";
}

// Carries the same eight values as SaveFields, so a field added to one belongs in the other.
std::string SaveFieldsJson(const PlayerRecord& player, const BankRecord& bank) {
  return "{\"gold\": " + std::to_string(player.Gold) +
         ", \"bank_gold\": " + std::to_string(player.BankGold) +
         ", \"hit_points\": " + std::to_string(player.HitPoints) +
         ", \"forest_fights\": " + std::to_string(player.ForestFights) +
         ", \"player_fights\": " + std::to_string(player.PlayerFights) +
         ", \"bank\": " + BankJson(bank) + "}";
}

std::string FileLine(const FileBytes& file, size_t size, const char* what) {
  if (!file.Present) return file.Path + ": not there";
  return file.Path + ": " + std::to_string(file.Bytes.size()) + " bytes, " +
         std::to_string(Records(file, size)) + " " + what + "s";
}

void PrintTable(const Report& report) {
  std::printf("%s\n%s\n%s\n\n", FileLine(report.Players, kPlayerRecordSize, "record").c_str(),
              FileLine(report.Bank, kBankRecordSize, "record").c_str(),
              FileLine(report.Journal, kJournalSlotSize, "slot").c_str());
  const size_t players = Records(report.Players, kPlayerRecordSize);
  const size_t banks = Records(report.Bank, kBankRecordSize);
  if (players > 0) {
    std::printf("%5s  %-20s %11s %11s  %-20s  %-20s  %-5s %5s  |  %6s %6s %6s  %s\n", "#", "name",
                "gold", "bank gold", "weapon", "armour", "horse", "kids", "forest", "player", "hp",
                "in market");
  }
  for (size_t i = 0; i < players; ++i) {
    const PlayerRecord player = PlayerAt(report, i);
    std::string bank = "  (no bank record)";
    if (i < banks) {
      const BankRecord record = BankAt(report, i);
      char fields[64];
      std::snprintf(fields, sizeof fields, "%6d %6d %6d", record.BankForestFights,
                    record.BankPlayerFights, record.BankHitPoints);
      bank = fields;
    }
    const std::string in_market = InMarket(report, i);
    if (!in_market.empty()) {
      bank.resize(std::max<size_t>(bank.size(), 20), ' ');
      bank += "  " + in_market;
    }
    std::printf("%5zu  %-20s %11d %11d  %-20s  %-20s  %-5s %5d  |  %s\n", i,
                Printable(Name(report, i)).c_str(), player.Gold, player.BankGold,
                Printable(player.WeaponName).c_str(), Printable(player.ArmorName).c_str(),
                player.HasHorse == 1 ? "yes" : "no", player.Kids, bank.c_str());
  }
  if (players > 0) {
    std::printf(
        "(after the bar: fights and hit points in the bank; in market: the node of the run that "
        "holds the record now)\n");
  }
  for (const UnclearedSlot& slot : report.Uncleared) {
    const JournalEntry& e = slot.Entry;
    std::printf(
        "\nUncleared journal slot %u, as the save found the records:\n  %s\n"
        "and as it was to leave them:\n  %s\n",
        e.PlayerIndex,
        SaveFields(DecodePlayerRecord(e.PlayerBefore), DecodeBankRecord(e.BankBefore)).c_str(),
        SaveFields(DecodePlayerRecord(e.PlayerAfter), DecodeBankRecord(e.BankAfter)).c_str());
  }
  std::printf("\n");
  for (const std::string& note : report.Notes) std::printf("note: %s\n", note.c_str());
  if (report.Problems.empty()) std::printf("The files fit each other.\n");
  for (const std::string& problem : report.Problems) std::printf("problem: %s\n", problem.c_str());
}

// "whole" counts complete records, so a reader can detect a partial one by comparing it with
// "bytes". A missing file has neither key.
std::string FileJson(const FileBytes& file, size_t size) {
  if (!file.Present) return "{\"path\": " + Json(file.Path) + ", \"present\": false}";
  return "{\"path\": " + Json(file.Path) +
         ", \"present\": true, \"bytes\": " + std::to_string(file.Bytes.size()) +
         ", \"whole\": " + std::to_string(Records(file, size)) + "}";
}

// null for a record no run holds; else the nodes whose info.<N> names it (none where no file
// tells).
std::string InMarketJson(const Report& report, size_t index) {
  if (!Held(report, index)) return "null";
  std::string nodes;
  for (const std::string& node : Nodes(report, index)) {
    nodes += (nodes.empty() ? "" : ", ") + Json(node);
  }
  return "{\"nodes\": [" + nodes + "]}";
}

void PrintJson(const Report& report) {
  std::string out = "{\n  \"player_dat\": " + FileJson(report.Players, kPlayerRecordSize) +
                    ",\n  \"bank_dat\": " + FileJson(report.Bank, kBankRecordSize) +
                    ",\n  \"bank_jnl\": " + FileJson(report.Journal, kJournalSlotSize) +
                    ",\n  \"players\": [";
  const size_t players = Records(report.Players, kPlayerRecordSize);
  const size_t banks = Records(report.Bank, kBankRecordSize);
  for (size_t i = 0; i < players; ++i) {
    const PlayerRecord p = PlayerAt(report, i);
    const std::string bank = i < banks ? BankJson(BankAt(report, i)) : "null";
    out += std::string(i == 0 ? "" : ",") + "\n    {\"index\": " + std::to_string(i) +
           ", \"name\": " + Json(Name(report, i)) + ", \"gold\": " + std::to_string(p.Gold) +
           ", \"bank_gold\": " + std::to_string(p.BankGold) +
           ", \"weapon\": " + Json(p.WeaponName) + ", \"armour\": " + Json(p.ArmorName) +
           ", \"horse\": " + (p.HasHorse == 1 ? "true" : "false") +
           ", \"kids\": " + std::to_string(p.Kids) + ", \"bank\": " + bank +
           ", \"in_market\": " + InMarketJson(report, i) + "}";
  }
  out += std::string(players == 0 ? "" : "\n  ") + "],\n  \"uncleared_journal_slots\": [";
  for (size_t i = 0; i < report.Uncleared.size(); ++i) {
    const UnclearedSlot& slot = report.Uncleared[i];
    const JournalEntry& e = slot.Entry;
    out += std::string(i == 0 ? "" : ",") + "\n    {\"player\": " + std::to_string(e.PlayerIndex) +
           ", \"next_run_finishes_it\": " +
           (slot.Repair.Player || slot.Repair.Bank ? "true" : "false") + ",\n     \"before\": " +
           SaveFieldsJson(DecodePlayerRecord(e.PlayerBefore), DecodeBankRecord(e.BankBefore)) +
           ",\n     \"after\": " +
           SaveFieldsJson(DecodePlayerRecord(e.PlayerAfter), DecodeBankRecord(e.BankAfter)) + "}";
  }
  out += std::string(report.Uncleared.empty() ? "" : "\n  ") + "],";
  for (const auto& [name, lines] :
       {std::pair{"notes", &report.Notes}, std::pair{"problems", &report.Problems}}) {
    out += std::string("\n  \"") + name + "\": [";
    for (size_t i = 0; i < lines->size(); ++i) {
      out += std::string(i == 0 ? "" : ",") + "\n    " + Json((*lines)[i]);
    }
    out += std::string(lines->empty() ? "" : "\n  ") + "]" + (lines == &report.Problems ? "" : ",");
  }
  out += "\n}\n";
  std::fputs(out.c_str(), stdout);
}

// A name beside path for a copy of it where nothing is, not even a link that leads nowhere.
std::string BackupPath(Env& env, const std::string& path) {
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
  std::string backup = path + ".before-new-game-" + stamp;
  struct stat info;
  for (int n = 2; env.Files.LinkStat(backup, &info) == 0; ++n)
    backup = path + ".before-new-game-" + stamp + "-" + std::to_string(n);
  return backup;
}

// Copies path aside and empties it, making both reach the disk; returns the copy's path. The
// copy is made exclusively: a link planted by that name meanwhile is a run-time error, never a
// copy of the bank written where it leads.
std::string BackUpAndEmpty(CheckedFiles& files, const std::string& path,
                           const std::string& program_dir) {
  const std::string content = ReadTextFile(files, path, kMaxRecords * kJournalSlotSize);
  const std::string backup = BackupPath(files.Environment, path);
  CheckedFile copy = CheckedFile::CreateExclusive(files, backup);
  copy.Write(content);
  copy.Sync();
  copy.Close();
  SyncDirectory(files, program_dir);
  CheckedFile file = CheckedFile::OpenReadWrite(files, path);
  file.Truncate(0);
  file.Sync();
  file.Close();
  return backup;
}

// The tool's console and its notes: standard error.
void SayOnStderr(std::string_view line) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

// What says that a run of the game is on (or may be): the records runs hold, and the lock files
// present. A run holds its caller's record from its start to its end; a lock file may also be
// KELD's, or one a run left behind. bank.daX is only the module's, and a run that holds it holds
// its record too: with all of player.dat held here, one that is there was left by a run that
// ended (as every run that never visits the bank leaves it), and is no sign of a run.
std::vector<std::string> RunsOn(Env& env, const Options& options, bool records_held,
                                bool bank_lock_left) {
  std::vector<std::string> found;
  if (records_held) {
    const Report report = Inspect(env, options);
    std::string records;
    for (size_t i = 0; i < report.Held.size(); ++i) {
      if (!report.Held[i]) continue;
      const std::string name = Name(report, i), where = InMarket(report, i);
      records += std::string(records.empty() ? "" : ", ") + std::to_string(i) + " (" +
                 (name.empty() ? "" : Printable(name) + ", ") + where + ")";
    }
    // A run that ended meanwhile leaves no record to name.
    found.push_back(report.Players.Path + ": " +
                    (records.empty() ? "a record" : "records " + records) +
                    " held by a run in the market");
  }
  const struct {
    std::string Data;
    const char* Why;  // who holds the lock file, or left it
  } locks[] = {{ResolveFileCase(env.Files, options.KeldDir + "player.dat"),
                "a run or KELD on another node holds player.dat, or a killed run left it"},
               {BankFilePath(env.Files, options.ProgramDir),
                "a run holds bank.dat, or a run that ended left it (every run that never visits "
                "the bank does), and player.dat cannot be held to tell which"}};
  for (const auto& [data, why] : locks) {
    if (bank_lock_left && data == locks[1].Data) continue;
    struct stat info;
    const std::string lock = LockFilePath(data);
    if (env.Files.LinkStat(lock, &info) == 0) {
      found.push_back(lock + " is there: " + why +
                      "; once no caller is on, remove it and run this again");
    }
  }
  return found;
}

[[noreturn]] void RefuseNewGame(const std::vector<std::string>& found) {
  std::fprintf(stderr, "quill-records: a run of the game may be on, so nothing was changed:\n");
  for (const std::string& line : found) std::fprintf(stderr, "  %s\n", line.c_str());
  EndProgram(1);
}

int NewGame(Env& env, const Options& options) {
  const std::string players = ResolveFileCase(env.Files, options.KeldDir + "player.dat");
  const std::string bank = BankFilePath(env.Files, options.ProgramDir);
  const std::string journal = JournalFilePath(options.ProgramDir);
  if (!FileExists(env, bank)) {
    std::fprintf(stderr, "quill-records: %s is not there: there is no bank to empty\n",
                 bank.c_str());
    return 2;
  }
  env.Notes.Write = SayOnStderr;
  CheckedFiles checked(env);
  return RunProgram([&](ExitProcedures&) {
    // No run may be on, nor start, while the bank is emptied: all of player.dat held (a run
    // that starts meanwhile finds its record held and is turned away) until this process ends,
    // and bank.daX made exclusively, or taken over where a run that ended left it. No lock a
    // live run may hold is ever broken.
    std::optional<CheckedFile> player_file;
    int refused = -1;
    if (FileExists(env, players)) {
      player_file.emplace(CheckedFile::OpenReadWrite(checked, players));
      refused = player_file->TryLockBytes(0, 0);
    }
    const bool all_held = refused == 0;
    std::vector<std::string> found =
        RunsOn(env, options, refused == EAGAIN || refused == EACCES, all_held);
    if (!found.empty()) RefuseNewGame(found);
    if (!all_held || !FileExists(env, LockFilePath(bank))) {
      // Made meanwhile: a run that did not yet hold its record, or one that takes no byte locks.
      if (!TryTakeLock(checked, bank)) RefuseNewGame(RunsOn(env, options, false, false));
    }
    ReportHeldError(checked);
    const std::string program_dir = options.ProgramDir.empty() ? "/" : options.ProgramDir;
    std::printf("%s copied to %s and emptied\n", bank.c_str(),
                BackUpAndEmpty(checked, bank, program_dir).c_str());
    if (FileExists(env, journal)) {
      std::printf("%s copied to %s and emptied\n", journal.c_str(),
                  BackUpAndEmpty(checked, journal, program_dir).c_str());
    }
    ReleaseLock(checked, bank);
    ReportHeldError(checked);
  });
}

std::optional<Options> ParseArguments(int argc, char** argv) {
  Options options;
  std::vector<std::string> dirs;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--json") {
      options.Json = true;
    } else if (arg == "--new-game") {
      options.NewGame = true;
    } else if (arg.starts_with("-") || dirs.size() == 2) {
      return std::nullopt;
    } else {
      dirs.emplace_back(arg);
    }
  }
  if (options.Json && options.NewGame) return std::nullopt;
  options.KeldDir = dirs.empty() ? "." : dirs[0];
  if (!options.KeldDir.ends_with('/')) options.KeldDir += '/';
  options.ProgramDirNamed = dirs.size() > 1;
  if (options.ProgramDirNamed) options.ProgramDir = dirs[1];
  return options;
}

}  // namespace
}  // namespace quill

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") {
      quill::PrintUsage(stdout);
      return 0;
    }
  }
  auto options = quill::ParseArguments(argc, argv);
  if (!options) {
    quill::PrintUsage(stderr);
    return 2;
  }
  if (!options->ProgramDirNamed) {
    // As QUILLABY finds its own: never the current directory, whose bank.dat is another's.
    const std::optional<std::string> own = quill::ExecutableDirectory(argv[0]);
    if (!own) {
      std::fprintf(stderr,
                   "quill-records: cannot tell the directory this tool is in (%s): name it as "
                   "PROGRAM_DIR\n",
                   quill::kNoProgramDirectory);
      return 2;
    }
    options->ProgramDir = *own;
  }
  quill::SystemClock clock;
  quill::SystemFiles files;
  quill::Env env(clock, files);  // no console: the tool speaks on standard error
  if (options->NewGame) return quill::NewGame(env, *options);
  const quill::Report report = quill::Inspect(env, *options);
  if (options->Json) {
    quill::PrintJson(report);
  } else {
    quill::PrintTable(report);
  }
  return quill::Unreadable(report) ? 2 : report.Problems.empty() ? 0 : 1;
}
