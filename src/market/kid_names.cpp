/*
 * Picks a random line from a list of names and appends a kid's purchase to the host game's news.
 * DrawKidName reads the whole list and seeds a generator, then hands both to KidNameFromList,
 * which opens nothing itself, so a draw can be repeated from known content and a known seed.
 * AnnounceKid does not depend on the draw: it writes whatever name it is given.
 */
#include "market/kid_names.h"

#include <chrono>
#include <cstdint>

#include "hostfiles/checked_file.h"
#include "hostfiles/host_paths.h"
#include "hostfiles/run.h"
#include "hostfiles/text_lines.h"

namespace quill {
namespace {

constexpr std::string_view kNewsSeparator =
    "`.                                `2-`0=`2-`0=`2-`0=`2-";

// Nanoseconds of the time of day, so that draws moments apart start from different seeds.
std::mt19937 GeneratorSeededFromTimeOfDay() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto ticks = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count());
  // The low 32 bits of a nanosecond count come round again about every 4.3 seconds, so the high
  // half goes into the seed as well.
  std::seed_seq seed{static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32)};
  return std::mt19937(seed);
}

}  // namespace

std::string DrawKidName(Run& run) {
  const std::string path = NamesFilePath(run);
  const std::string content = ReadTextFile(run.Files, path, kNamesFileBound);
  std::mt19937 random = GeneratorSeededFromTimeOfDay();
  return KidNameFromList(run.Environment, content, random, path);
}

std::string KidNameFromList(Env& env, std::string_view content, std::mt19937& random,
                            std::string_view file_name) {
  TextLines lines(env, content, file_name);
  const int32_t count = lines.ReadNumberLine();
  // The distribution needs its lower bound to be no greater than its upper one, so a count of 0
  // must not reach it as (1, 0).
  const int32_t k = count <= 0 ? 1 : std::uniform_int_distribution<int32_t>(1, count)(random);
  std::string name;
  // Lines have no index, so the draw reads its way forward and keeps the last line read: k = 3
  // reads three names and returns the third.
  for (int32_t read = 0; read < k; ++read) {
    if (lines.AtEnd()) return "";  // every line past the last reads as empty
    name = lines.ReadTextLine();
  }
  return name;
}

void AnnounceKid(Run& run, std::string_view kid_name) {
  const std::string news = "  `5" + run.DisplayName + "`2 bought a kid named `!" +
                           std::string(kid_name) + "`2 from `6Carl.\r\n" +
                           std::string(kNewsSeparator) + "\r\n";
  CheckedFile news_file = CheckedFile::OpenAppend(run.Files, NewsFilePath(run));
  news_file.Write(news);
  news_file.Close();
}

}  // namespace quill
