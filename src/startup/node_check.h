// QUILLABY CHECK <node> <KELD's directory>/: what a start of that node would read, read as a
// run reads it (the node control file through the kit's own parser, the drop file it names, the
// node information file, the records, the module list), and what a run would write, asked of
// the system as a permission: nothing is written, created, locked or changed, and no line is
// opened. Each check gives one line: "ok: ...", or "problem: ..." with what to do about it;
// "note: ..." lines tell what is worth knowing and stops nothing.
#pragma once

#include <optional>
#include <string>

#include "base/file_system.h"

namespace quill {

struct NodeCheckPlace {
  std::string Node;                       // digits, as KELD passes it
  std::string HostDir;                    // as given; "" for the current directory
  std::optional<std::string> ProgramDir;  // nothing where the program's own is not known
  std::string CurrentDir;                 // where a run's logs go, named in their lines
  unsigned Uid = 0;                       // the user a run would be, named where it may not
};

struct NodeCheckReport {
  std::string Lines;  // each ending '\n', the verdict last
  int Problems = 0;   // none: a run of the node would start
};

NodeCheckReport CheckNode(FileSystem& files, const NodeCheckPlace& place);

}  // namespace quill
