// baseline_rename: the practical physical limit of a run. Walks the tree
// below DIR (hidden entries skipped, as the runs skip them), lists each
// folder's plain files, then renames each one that takes part to its
// transformed name (or back, with --reverse) with renameat2(RENAME_NOREPLACE)
// relative to the open folder: no logs, no output per file, no text
// conversion.
// With --records N LOGDIR it also writes N record lines for each file moved,
// each with its own write(2), turn about into two O_APPEND files in LOGDIR
// as the runs' two day logs: the floor of a run that flushes every record.
//   baseline_rename [--reverse] [--records N LOGDIR] DIR
// Prints "moved N failed N seconds S maxrss_kb K" on standard output.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::string_view kMarker = "cv++";

bool g_reverse = false;
int g_records = 0;
int g_log_fds[2] = {-1, -1};
long g_moved = 0;
long g_failed = 0;

// The forward rule: a name with an extension (the part from its last dot)
// that does not end with the marker becomes stem ^ extension marker.
bool Forward(const std::string& name, std::string& out) {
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
bool Reverse(const std::string& name, std::string& out) {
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

// The records of one moved file, of the length and shape of the runs' own.
bool WriteRecords(const std::string& name, const std::string& new_name) {
  static std::string line;
  for (int i = 0; i < g_records; ++i) {
    line.assign("[12:34:56 789] I:SUCC                :[/srv/attach/d0000/");
    line += name;
    line += "] >> [/srv/attach/d0000/";
    line += new_name;
    line += "]\r\n";
    if (write(g_log_fds[i % 2], line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      return false;
    }
  }
  return true;
}

void Walk(int dir_fd) {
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
    if (!(g_reverse ? Reverse(name, new_name) : Forward(name, new_name))) continue;
    if (renameat2(dirfd(dir), name.c_str(), dirfd(dir), new_name.c_str(), RENAME_NOREPLACE) == 0 &&
        WriteRecords(name, new_name)) {
      ++g_moved;
    } else {
      ++g_failed;
    }
  }
  for (const std::string& name : folders) {
    int child = openat(dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (child >= 0) Walk(child);
  }
  closedir(dir);
}

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  if (arg < argc && std::strcmp(argv[arg], "--reverse") == 0) {
    g_reverse = true;
    ++arg;
  }
  if (arg + 2 < argc && std::strcmp(argv[arg], "--records") == 0) {
    g_records = std::atoi(argv[arg + 1]);
    const std::string folder = argv[arg + 2];
    for (int i = 0; i < 2; ++i) {
      const std::string path = folder + (i == 0 ? "/general.log" : "/processing.log");
      g_log_fds[i] = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      if (g_log_fds[i] < 0) {
        perror(path.c_str());
        return 2;
      }
    }
    arg += 3;
  }
  if (arg + 1 != argc) {
    fprintf(stderr, "usage: baseline_rename [--reverse] [--records N LOGDIR] DIR\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  int top = open(argv[arg], O_RDONLY | O_DIRECTORY);
  if (top < 0) {
    perror(argv[arg]);
    return 2;
  }
  Walk(top);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  printf("moved %ld failed %ld seconds %.6f maxrss_kb %ld\n", g_moved, g_failed, seconds,
         usage.ru_maxrss);
  return g_failed == 0 ? 0 : 1;
}
