// Feeds arbitrary content to the module list's reader and its edits and checks what must hold
// for any list: the lines read hold every byte of the content but the line ends; the list
// written back reads as the same lines; adding the entry keeps every line before it, and taking
// it out again gives the lines back; a removal takes the entry's two lines and nothing else.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "setup/module_list.h"
#include "testing/fuzz_support.h"

namespace {

using quill::testing::Require;

// The content as its lines joined by LF should give it: without the CR of each CR LF, and
// without the line end that closes the last line.
std::string WithoutLineEnds(std::string_view content) {
  std::string kept;
  for (size_t i = 0; i < content.size(); ++i) {
    if (content[i] != '\r' || i + 1 >= content.size() || content[i + 1] != '\n') kept += content[i];
  }
  if (kept.ends_with('\n')) {
    kept.pop_back();
  } else if (kept.ends_with('\r')) {
    kept.pop_back();
  }
  return kept;
}

std::string Joined(const quill::ModuleList& lines) {
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + lines[i];
  return joined;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(bytes), size);
  const quill::ModuleList lines = quill::ParseModuleList(content);
  Require(!lines.empty());
  Require(Joined(lines) == WithoutLineEnds(content));
  Require(quill::ParseModuleList(quill::FormatModuleList(lines)) == lines);

  const std::string command = quill::EntryCommandLine("/opt/keld/quillaby", "/keld/");
  const std::optional<size_t> entry = quill::FindEntry(lines);
  const std::optional<quill::ModuleList> added = quill::ListWithEntry(lines, command);
  Require(added.has_value() != entry.has_value());
  if (added) {
    Require(added->size() == lines.size() + 2);
    Require(quill::ModuleList(added->begin(), added->end() - 2) == lines);
    Require((*added)[lines.size()] == command && (*added)[lines.size() + 1] == quill::kModuleTitle);
    Require(quill::ListWithoutEntry(*added) == lines);
  }

  const std::optional<quill::ModuleList> removed = quill::ListWithoutEntry(lines);
  Require(removed.has_value() == entry.has_value());
  if (removed) {
    const size_t taken = *entry + 1 < lines.size() ? 2 : 1;
    Require(removed->size() == lines.size() - taken);
    quill::ModuleList expected = lines;
    expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(*entry),
                   expected.begin() + static_cast<std::ptrdiff_t>(*entry + taken));
    Require(*removed == expected);
  }
  return 0;
}
