// The walk that the floor programs share: every folder below a top folder
// (hidden entries skipped, as the runs skip them), each folder's plain files
// listed first, then each one that takes part renamed to its transformed
// name (or back) with renameat2(RENAME_NOREPLACE) relative to the open
// folder, and a hook called after each move. No text conversion, no logs
// unless the hook writes them. The parallel walk shares the folders out
// among threads, whole, as a run with several workers does.
#pragma once

#include <dirent.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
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

// A folder's entries that take part: its plain files and its folders,
// hidden ones ("." and ".." among them) skipped.
struct FolderEntries {
  std::vector<std::string> files;
  std::vector<std::string> folders;
};

inline FolderEntries ListFolder(DIR* dir) {
  FolderEntries entries;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    if (entry->d_type == DT_DIR) {
      entries.folders.emplace_back(entry->d_name);
    } else if (entry->d_type == DT_REG) {
      entries.files.emplace_back(entry->d_name);
    }
  }
  return entries;
}

// Renames each of `files` in the folder open as `dir_fd` that has a new
// name; `after_move(name, new_name)` runs after each rename that succeeded,
// false counts the file as failed.
template <typename AfterMove>
void RenameFiles(int dir_fd, const std::vector<std::string>& files, bool reverse,
                 AfterMove& after_move, WalkCounts& counts) {
  std::string new_name;
  for (const std::string& name : files) {
    if (!(reverse ? Reverse(name, new_name) : Forward(name, new_name))) continue;
    if (renameat2(dir_fd, name.c_str(), dir_fd, new_name.c_str(), RENAME_NOREPLACE) == 0 &&
        after_move(name, new_name)) {
      ++counts.moved;
    } else {
      ++counts.failed;
    }
  }
}

inline int OpenSubfolder(int dir_fd, const std::string& name) {
  return openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Walks the folder open as `dir_fd` (and closes it), depth first: each
// folder's files, then its subfolders.
template <typename AfterMove>
void RenameWalk(int dir_fd, bool reverse, AfterMove& after_move, WalkCounts& counts) {
  DIR* dir = fdopendir(dir_fd);
  if (dir == nullptr) {
    close(dir_fd);
    return;
  }
  const FolderEntries entries = ListFolder(dir);
  RenameFiles(dirfd(dir), entries.files, reverse, after_move, counts);
  for (const std::string& name : entries.folders) {
    int child = OpenSubfolder(dirfd(dir), name);
    if (child >= 0) RenameWalk(child, reverse, after_move, counts);
  }
  closedir(dir);
}

// The folders still to be walked by the threads of a parallel walk, open,
// and how many a thread is walking now: the walk is over when none waits
// and none is being walked (a folder walked may add more).
class FolderQueue {
 public:
  void Push(int dir_fd) {
    {
      std::lock_guard lock(mutex_);
      waiting_.push_back(dir_fd);
    }
    changed_.notify_one();
  }

  // The next folder to walk; -1 when the walk is over.
  int Take() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !waiting_.empty() || walking_ == 0; });
    if (waiting_.empty()) return -1;
    const int dir_fd = waiting_.front();
    waiting_.pop_front();
    ++walking_;
    return dir_fd;
  }

  // A folder taken is done (its subfolders pushed).
  void Done() {
    bool over = false;
    {
      std::lock_guard lock(mutex_);
      over = --walking_ == 0 && waiting_.empty();
    }
    if (over) changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<int> waiting_;
  int walking_ = 0;
};

// One thread of a parallel walk: takes whole folders, one at a time, so no
// two threads ever rename in one folder. A folder's subfolders are handed
// on before its files are renamed, so idle threads can start on them.
inline void WalkFolders(FolderQueue& queue, bool reverse, WalkCounts& counts) {
  auto no_hook = [](const std::string&, const std::string&) { return true; };
  for (int dir_fd; (dir_fd = queue.Take()) >= 0; queue.Done()) {
    DIR* dir = fdopendir(dir_fd);
    if (dir == nullptr) {
      close(dir_fd);
      continue;
    }
    const FolderEntries entries = ListFolder(dir);
    for (const std::string& name : entries.folders) {
      int child = OpenSubfolder(dirfd(dir), name);
      if (child >= 0) queue.Push(child);
    }
    RenameFiles(dirfd(dir), entries.files, reverse, no_hook, counts);
    closedir(dir);
  }
}

// Walks the folder open as `top_fd` with `threads` threads (see
// WalkFolders); the counts of all of them.
inline WalkCounts ParallelRenameWalk(int top_fd, bool reverse, int threads) {
  FolderQueue queue;
  queue.Push(top_fd);
  std::vector<WalkCounts> counts(static_cast<std::size_t>(threads));
  std::vector<std::thread> workers;
  for (WalkCounts& mine : counts) {
    workers.emplace_back([&queue, reverse, &mine] { WalkFolders(queue, reverse, mine); });
  }
  WalkCounts total;
  for (std::size_t i = 0; i < workers.size(); ++i) {
    workers[i].join();
    total.moved += counts[i].moved;
    total.failed += counts[i].failed;
  }
  return total;
}

// Whether argv[arg] is `flag`; steps over it when it is.
inline bool TakeFlag(int argc, char** argv, int& arg, const char* flag) {
  if (arg >= argc || std::string_view(argv[arg]) != flag) return false;
  ++arg;
  return true;
}

// Times `walk(top_fd)` (which returns its WalkCounts) over the tree below
// `top` and prints "moved N failed N seconds S maxrss_kb K"; returns the
// exit status.
template <typename Walk>
int TimeWalk(const char* top, Walk walk) {
  const auto start = std::chrono::steady_clock::now();
  int top_fd = open(top, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (top_fd < 0) {
    perror(top);
    return 2;
  }
  const WalkCounts counts = walk(top_fd);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  printf("moved %ld failed %ld seconds %.6f maxrss_kb %ld\n", counts.moved, counts.failed, seconds,
         usage.ru_maxrss);
  return counts.failed == 0 ? 0 : 1;
}

// The walk of one thread, timed; see TimeWalk.
template <typename AfterMove>
int TimedRenameWalk(const char* top, bool reverse, AfterMove& after_move) {
  return TimeWalk(top, [&](int top_fd) {
    WalkCounts counts;
    RenameWalk(top_fd, reverse, after_move, counts);
    return counts;
  });
}

}  // namespace bench
