// The walk that the floor programs share: every folder below a top folder
// (hidden entries skipped, as the runs skip them), each folder's plain files
// listed first, then each one that takes part renamed to its transformed
// name (or back) with renameat2(RENAME_NOREPLACE) relative to the open
// folder, and a hook called after each move. No text conversion, no logs
// unless the hook writes them.
#pragma once

#include <dirent.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

constexpr std::string_view kMarker = "cv++";

// The forward rule: a name with an extension (the part from its last dot)
// that does not end with the marker becomes stem ^ extension marker.
inline bool Forward(const std::string& name, std::string& out) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  if (name.size() >= 4 && name.compare(name.size() - 4, 4, kMarker) == 0) return false;
  out.assign(name, 0, dot);
  out += '^';
  out.append(name, dot + 1);
  out += kMarker;
  return true;
}

// The reverse rule: split at the last "^", drop the first marker after it.
inline bool Reverse(const std::string& name, std::string& out) {
  if (name.find('^') == std::string::npos || name.find(kMarker) == std::string::npos) return false;
  std::size_t caret = name.rfind('^');
  std::string ext = name.substr(caret + 1);
  std::size_t marker = ext.find(kMarker);
  if (marker != std::string::npos) ext.erase(marker, kMarker.size());
  out.assign(name, 0, caret);
  out += '.';
  out += ext;
  return true;
}

// Writes `count` record lines per moved file, each with its own write(2),
// turn about into two append-only files, as the runs' two day logs.
class RecordWriter {
 public:
  // Opens LOGDIR/general.log and LOGDIR/processing.log; false on failure.
  bool Open(int count, const std::string& folder) {
    count_ = count;
    for (int i = 0; i < 2; ++i) {
      const std::string path = folder + (i == 0 ? "/general.log" : "/processing.log");
      fds_[i] = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      if (fds_[i] < 0) {
        perror(path.c_str());
        return false;
      }
    }
    return true;
  }

  // The records of one moved file, of the length and shape of the runs' own.
  bool Write(const std::string& name, const std::string& new_name) {
    for (int i = 0; i < count_; ++i) {
      line_.assign("[12:34:56 789] I:SUCC                :[/srv/attach/d0000/");
      line_ += name;
      line_ += "] >> [/srv/attach/d0000/";
      line_ += new_name;
      line_ += "]\r\n";
      if (write(fds_[i % 2], line_.data(), line_.size()) != static_cast<ssize_t>(line_.size())) {
        return false;
      }
    }
    return true;
  }

 private:
  int count_ = 0;
  int fds_[2] = {-1, -1};
  std::string line_;
};

struct WalkCounts {
  long moved = 0;
  long failed = 0;
};

// Walks the folder open as `dir_fd` (and closes it). `after_move(name,
// new_name)` runs after each rename that succeeded; false counts the file
// as failed.
template <typename AfterMove>
void RenameWalk(int dir_fd, bool reverse, AfterMove& after_move, WalkCounts& counts) {
  DIR* dir = fdopendir(dir_fd);
  if (dir == nullptr) {
    close(dir_fd);
    return;
  }
  std::vector<std::string> files;
  std::vector<std::string> folders;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;  // hidden, "." and ".."
    if (entry->d_type == DT_DIR) {
      folders.emplace_back(entry->d_name);
    } else if (entry->d_type == DT_REG) {
      files.emplace_back(entry->d_name);
    }
  }
  std::string new_name;
  for (const std::string& name : files) {
    if (!(reverse ? Reverse(name, new_name) : Forward(name, new_name))) continue;
    if (renameat2(dirfd(dir), name.c_str(), dirfd(dir), new_name.c_str(), RENAME_NOREPLACE) == 0 &&
        after_move(name, new_name)) {
      ++counts.moved;
    } else {
      ++counts.failed;
    }
  }
  for (const std::string& name : folders) {
    int child = openat(dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (child >= 0) RenameWalk(child, reverse, after_move, counts);
  }
  closedir(dir);
}

// Whether argv[arg] is `flag`; steps over it when it is.
inline bool TakeFlag(int argc, char** argv, int& arg, const char* flag) {
  if (arg >= argc || std::string_view(argv[arg]) != flag) return false;
  ++arg;
  return true;
}

// Times the walk of the tree below `top` and prints
// "moved N failed N seconds S maxrss_kb K"; returns the exit status.
template <typename AfterMove>
int TimedRenameWalk(const char* top, bool reverse, AfterMove& after_move) {
  const auto start = std::chrono::steady_clock::now();
  int top_fd = open(top, O_RDONLY | O_DIRECTORY);
  if (top_fd < 0) {
    perror(top);
    return 2;
  }
  WalkCounts counts;
  RenameWalk(top_fd, reverse, after_move, counts);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  printf("moved %ld failed %ld seconds %.6f maxrss_kb %ld\n", counts.moved, counts.failed, seconds,
         usage.ru_maxrss);
  return counts.failed == 0 ? 0 : 1;
}

}  // namespace bench
