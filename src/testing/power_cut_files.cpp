/*
 * Plays a small file system in memory whose power can go at a chosen step. Two maps of paths share
 * their nodes: names_ is what callers see, durable_ what the disk's directories hold, and a node
 * keeps both its current and its synced bytes. Writes and truncations touch the current bytes,
 * syncing a file copies them to the synced ones, and syncing a directory brings durable_ in line
 * with names_. The file operations here go through Step(), which counts them and fails them after
 * the cut; Put, Content, UnsyncedSectors and Survivors count nothing.
 */
#include "testing/power_cut_files.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quill::testing {

PowerCutFiles::PowerCutFiles(std::vector<std::string> directories)
    : directories_(directories.begin(), directories.end()) {
  // DirectoryOf() gives "." for a path without a slash, so Open could create no such file if this
  // were not in the set.
  directories_.insert(".");
}

void PowerCutFiles::Put(const std::string& path, const std::string& content) {
  // Both maps get the same node, so a later write shows in Data through either of them while
  // Synced keeps the old bytes until a sync.
  auto node = std::make_shared<Node>(Node{content, content});
  names_[path] = node;
  durable_[path] = node;
}

std::optional<std::string> PowerCutFiles::Content(const std::string& path) const {
  const auto named = names_.find(path);
  if (named == names_.end()) return std::nullopt;
  return named->second->Data;
}

std::vector<size_t> PowerCutFiles::UnsyncedSectors(const std::string& path) const {
  std::vector<size_t> sectors;
  const auto named = names_.find(path);
  if (named == names_.end()) return sectors;
  const std::string& now = named->second->Data;
  const std::string& disk = named->second->Synced;
  // Past the disk's end a file reads as zeros: a sector of zeros there differs in length only.
  auto sector_at = [](const std::string& data, size_t at) {
    std::string sector = at < data.size() ? data.substr(at, kSectorSize) : std::string();
    sector.resize(kSectorSize, '\0');
    return sector;
  };
  // Runs to the longer of the two, so bytes that a truncation dropped are compared as well.
  for (size_t at = 0; at < std::max(now.size(), disk.size()); at += kSectorSize) {
    if (sector_at(now, at) != sector_at(disk, at)) sectors.push_back(at / kSectorSize);
  }
  return sectors;
}

// Starts from durable_, not names_: a file unlinked without its directory's sync is back, and one
// whose name was never synced is missing.
std::unique_ptr<PowerCutFiles> PowerCutFiles::Survivors(
    const std::map<std::string, std::set<size_t>>& written) const {
  auto survivors = std::make_unique<PowerCutFiles>(
      std::vector<std::string>(directories_.begin(), directories_.end()));
  for (const auto& [path, node] : durable_) {
    std::string content = node->Synced;
    const auto torn = written.find(path);
    for (const size_t sector : torn == written.end() ? std::set<size_t>{} : torn->second) {
      const size_t at = sector * kSectorSize;
      // A listed sector that starts past the file's present end has nothing to bring back.
      if (at >= node->Data.size()) continue;
      // The last sector may be partial: with 5124 bytes, sector 10 starts at 5120 and gives 4.
      const size_t n = std::min(kSectorSize, node->Data.size() - at);
      if (content.size() < at + n) content.resize(at + n, '\0');
      content.replace(at, n, node->Data, at, n);
    }
    // Put makes the result both current and durable, so the new layer starts with nothing
    // unsynced, no steps taken and no cut set.
    survivors->Put(path, content);
  }
  return survivors;
}

bool PowerCutFiles::Step() {
  // Compared before the count goes up: after CutAfter(2) on a new layer two operations succeed and
  // the third fails. The cut then stays, whatever CutAfter is given later.
  if (!cut_ && cut_after_ && steps_ >= *cut_after_) cut_ = true;
  ++steps_;
  if (cut_) errno = EIO;
  return !cut_;
}

// The pointer goes into open_ and holds until that descriptor is erased; null means the descriptor
// is not open.
PowerCutFiles::OpenFile* PowerCutFiles::Find(int fd) {
  const auto found = open_.find(fd);
  return found == open_.end() ? nullptr : &found->second;
}

std::string PowerCutFiles::DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  // "/d/file" gives "/d" and "/file" gives "/", for which the length must be at least 1.
  return slash == std::string::npos ? "." : path.substr(0, std::max<size_t>(slash, 1));
}

// A null node stands for a directory.
void PowerCutFiles::FillStat(const Node* node, struct stat* info) {
  *info = {};
  info->st_mode = node ? S_IFREG | 0644 : S_IFDIR | 0755;
  info->st_nlink = 1;
  // Each file its own: the node stands for the inode.
  info->st_ino = static_cast<ino_t>(reinterpret_cast<uintptr_t>(node));
  info->st_size = node ? static_cast<off_t>(node->Data.size()) : 0;
}

int PowerCutFiles::Open(const std::string& path, int flags, mode_t) {
  if (!Step()) return -1;
  const int access = flags & O_ACCMODE;
  if (directories_.contains(path)) {
    if (access != O_RDONLY) {
      errno = EISDIR;
      return -1;
    }
    // The missing node is what marks a descriptor as a directory's: reads and writes refuse it,
    // and Sync takes it to mean the names.
    open_[next_fd_] = {nullptr, path, flags, 0};
    // Numbers only go up, so a closed descriptor is never mistaken for a newer file's.
    return next_fd_++;
  }
  if ((flags & O_DIRECTORY) || !directories_.contains(DirectoryOf(path))) {
    errno = (flags & O_DIRECTORY) && names_.contains(path) ? ENOTDIR : ENOENT;
    return -1;
  }
  auto named = names_.find(path);
  if (named != names_.end() && (flags & O_CREAT) && (flags & O_EXCL)) {
    errno = EEXIST;
    return -1;
  }
  if (named == names_.end()) {
    if (!(flags & O_CREAT)) {
      errno = ENOENT;
      return -1;
    }
    // The name enters names_ alone. Until its directory is synced the file does not survive, even
    // if its data was synced.
    named = names_.emplace(path, std::make_shared<Node>()).first;
  }
  // Synced keeps the old bytes, so a cut before the next sync brings them back.
  if ((flags & O_TRUNC) && access != O_RDONLY) named->second->Data.clear();
  open_[next_fd_] = {named->second, path, flags, 0};
  return next_fd_++;
}

int PowerCutFiles::Close(int fd) {
  // A descriptor goes whatever the power does: the process lets go of it.
  const bool powered = Step();
  // An unknown descriptor reports EBADF even after the cut, in place of the EIO that Step() set.
  if (open_.erase(fd) == 0) {
    errno = EBADF;
    return -1;
  }
  return powered ? 0 : -1;
}

int PowerCutFiles::CreateEmpty(const std::string& path, mode_t mode) {
  // One step, as the one call: the open's, with no descriptor left.
  const int fd = Open(path, O_WRONLY | O_CREAT | O_EXCL, mode);
  if (fd < 0) return -1;
  // Erased directly, since Close() would count a second step at which the power could go.
  open_.erase(fd);
  return 0;
}

ssize_t PowerCutFiles::Read(int fd, void* out, size_t size) {
  OpenFile* file = Find(fd);
  const ssize_t n = ReadAt(fd, out, size, file ? static_cast<off_t>(file->Position) : 0);
  // A positive count means that ReadAt found the descriptor, so file is not null here. A failure
  // or the end of the file leaves the position alone.
  if (n > 0) file->Position += static_cast<uint64_t>(n);
  return n;
}

ssize_t PowerCutFiles::ReadAt(int fd, void* out, size_t size, off_t offset) {
  if (!Step()) return -1;
  OpenFile* file = Find(fd);
  if (file == nullptr || (file->Flags & O_ACCMODE) == O_WRONLY) {
    errno = EBADF;
    return -1;
  }
  if (!file->Inode) {
    errno = EISDIR;
    return -1;
  }
  const std::string& data = file->Inode->Data;
  // An offset past the end is pulled back to it, which makes n 0, the usual sign of the end of a
  // file.
  const size_t from = std::min(data.size(), static_cast<size_t>(offset));
  const size_t n = std::min(size, data.size() - from);
  std::memcpy(out, data.data() + from, n);
  return static_cast<ssize_t>(n);
}

ssize_t PowerCutFiles::WriteAt(int fd, const void* data, size_t size, off_t offset) {
  if (!Step()) return -1;
  OpenFile* file = Find(fd);
  if (file == nullptr || !file->Inode || (file->Flags & O_ACCMODE) == O_RDONLY) {
    errno = EBADF;
    return -1;
  }
  std::string& content = file->Inode->Data;
  const size_t at = static_cast<size_t>(offset);
  // A gap between the old end and the offset fills with zeros, as in a sparse file.
  if (content.size() < at + size) content.resize(at + size, '\0');
  std::memcpy(content.data() + at, data, size);
  return static_cast<ssize_t>(size);
}

ssize_t PowerCutFiles::Write(int fd, const void* data, size_t size) {
  OpenFile* file = Find(fd);
  // Appending looks up the end anew at each write, as another descriptor may have made the file
  // longer.
  if (file && file->Inode && (file->Flags & O_APPEND)) file->Position = file->Inode->Data.size();
  const ssize_t n = WriteAt(fd, data, size, file ? static_cast<off_t>(file->Position) : 0);
  if (n > 0) file->Position += static_cast<uint64_t>(n);
  return n;
}

int PowerCutFiles::Stat(int fd, struct stat* info) {
  if (!Step()) return -1;
  const OpenFile* file = Find(fd);
  if (file == nullptr) {
    errno = EBADF;
    return -1;
  }
  FillStat(file->Inode.get(), info);
  return 0;
}

int PowerCutFiles::Stat(const std::string& path, struct stat* info) {
  if (!Step()) return -1;
  if (directories_.contains(path)) {
    FillStat(nullptr, info);
    return 0;
  }
  const auto named = names_.find(path);
  if (named == names_.end()) {
    errno = ENOENT;
    return -1;
  }
  FillStat(named->second.get(), info);
  return 0;
}

int PowerCutFiles::LinkStat(const std::string& path, struct stat* info) {
  return Stat(path, info);  // no links here
}

int PowerCutFiles::Access(const std::string& path, int) {
  struct stat info {};
  return Stat(path, &info);  // every file and directory here may be read and written
}

int PowerCutFiles::Truncate(int fd, off_t size) {
  if (!Step()) return -1;
  OpenFile* file = Find(fd);
  if (file == nullptr || !file->Inode || (file->Flags & O_ACCMODE) == O_RDONLY) {
    errno = EBADF;
    return -1;
  }
  // Cuts or grows with zeros; the disk's copy keeps its old length until the file is synced.
  file->Inode->Data.resize(static_cast<size_t>(size), '\0');
  return 0;
}

int PowerCutFiles::Sync(int fd) {
  if (!Step()) return -1;
  const OpenFile* file = Find(fd);
  if (file == nullptr) {
    errno = EBADF;
    return -1;
  }
  if (file->Inode) {
    // Makes the data durable but not the name, which needs the directory's sync.
    file->Inode->Synced = file->Inode->Data;
    return 0;
  }
  // A directory's sync makes its names as they are now the disk's: new ones, and none removed.
  std::erase_if(durable_,
                [&](const auto& entry) { return DirectoryOf(entry.first) == file->Path; });
  // What becomes durable is the node, not its current data: a file never synced itself comes back
  // empty.
  for (const auto& [path, node] : names_) {
    if (DirectoryOf(path) == file->Path) durable_[path] = node;
  }
  return 0;
}

int PowerCutFiles::Unlink(const std::string& path) {
  if (!Step()) return -1;
  // Drops the name only. Open descriptors share the node and go on working, and durable_ keeps its
  // entry until the directory is synced.
  if (names_.erase(path) == 0) {
    errno = directories_.contains(path) ? EISDIR : ENOENT;
    return -1;
  }
  return 0;
}

int PowerCutFiles::ListDirectory(const std::string& path, std::vector<std::string>* names) {
  if (!Step()) return -1;
  // As a directory is named in a path: with or without its last slash.
  const std::string directory =
      path.size() > 1 && path.ends_with('/') ? path.substr(0, path.size() - 1) : path;
  if (!directories_.contains(directory)) {
    errno = ENOENT;
    return -1;
  }
  *names = {".", ".."};
  for (const auto& [named, node] : names_) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is taken.
    if (DirectoryOf(named) == directory) names->push_back(named.substr(named.rfind('/') + 1));
  }
  return 0;
}

}  // namespace quill::testing
