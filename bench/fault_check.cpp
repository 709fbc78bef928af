// morwick-fault-check: the trees of bench/faults and what it checks in them
// after a run was killed. The tree is TREE/d0000 ... with FILES files spread
// over FOLDERS folders; file i has a name of one of a few forms (plain
// "f000007.dat", a Korean stem, two dots, and every 20th one without an
// extension, which no run moves) and holds its folder and plain name as its
// content, so that two files that changed places are told apart.
//
//   morwick-fault-check make TREE FOLDERS FILES plain|transformed
//       makes the tree with every file under that form of its name
//   morwick-fault-check check TREE FOLDERS FILES FROM TO [--done]
//       every file is under exactly one of its FROM and TO names, with its
//       content, and nothing else is in the tree; with --done every file is
//       under its TO name. Prints "old N new M": the files found under each
//   morwick-fault-check records LOGDIR TREE FOLDERS FILES FROM TO KILLS
//       reads every processing-result log in LOGDIR: each SUCC record names
//       the move FROM -> TO of one file of the tree, no file has two, no FAIL
//       record and no line that is not a whole record or header line; a file
//       under its TO name without a SUCC record is a gap, and more than KILLS
//       gaps is a fault. Prints "records N gaps G"
//
// FROM and TO are "plain" or "transformed". The transformed names are made
// here from the form the Corvane server stores (stem, "^", extension,
// "cv++"), not by the code under test. Each problem is one line on standard
// error (the first few of each check); the exit status is 1 when there is
// any, 2 on a usage or system error.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr const char* kMarker = "cv++";
constexpr const char* kProcessingLogEnd = "처리결과.Log";
constexpr int kShownProblems = 8;

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "morwick-fault-check: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(2);
}

struct File {
  std::string folder;       // "d0003"
  std::string plain;        // "f000007.dat"
  std::string transformed;  // "f000007^datcv++"; the plain name when no run moves it
  bool moves = true;
};

std::string Numbered(const char* format, long n) {
  char text[64];
  std::snprintf(text, sizeof text, format, n);
  return text;
}

std::string Transformed(const std::string& plain) {
  const std::size_t dot = plain.rfind('.');
  return plain.substr(0, dot) + "^" + plain.substr(dot + 1) + kMarker;
}

struct Tree {
  std::string top;
  std::vector<std::string> folders;
  std::vector<File> files;
};

Tree Describe(const std::string& top, long folder_count, long file_count) {
  if (folder_count < 1 || file_count < 0) {
    std::fprintf(stderr, "morwick-fault-check: FOLDERS must be at least 1, FILES at least 0\n");
    std::exit(2);
  }
  Tree tree{top, {}, {}};
  for (long d = 0; d < folder_count; ++d) tree.folders.push_back(Numbered("d%04ld", d));
  const long per_folder = (file_count + folder_count - 1) / folder_count;
  for (long i = 0; i < file_count; ++i) {
    File file;
    file.folder = tree.folders[i / per_folder];
    switch (i % 20) {
      case 0:
        file.plain = Numbered("n%06ld", i);
        file.moves = false;
        break;
      case 1:
        file.plain = Numbered("보고서%06ld.hwp", i);
        break;
      case 2:
        file.plain = Numbered("a%06ld.tar.gz", i);
        break;
      default:
        file.plain = Numbered("f%06ld.dat", i);
        break;
    }
    file.transformed = file.moves ? Transformed(file.plain) : file.plain;
    tree.files.push_back(file);
  }
  return tree;
}

std::string Content(const File& file) { return file.folder + "/" + file.plain; }

bool IsTransformedForm(const std::string& form) {
  if (form == "plain") return false;
  if (form == "transformed") return true;
  std::fprintf(stderr, "morwick-fault-check: a form is plain or transformed, not %s\n",
               form.c_str());
  std::exit(2);
}

const std::string& NameIn(const File& file, bool transformed) {
  return transformed ? file.transformed : file.plain;
}

// Counts problems by kind and shows the first few of each.
class Problems {
 public:
  void Add(const std::string& kind, const std::string& detail) {
    if (++counts_[kind] <= kShownProblems) {
      std::fprintf(stderr, "%s: %s\n", kind.c_str(), detail.c_str());
    }
    ++total_;
  }
  void PrintHidden() const {
    for (const auto& [kind, count] : counts_) {
      if (count > kShownProblems) {
        std::fprintf(stderr, "%s: %ld more\n", kind.c_str(), count - kShownProblems);
      }
    }
  }
  long total() const { return total_; }

 private:
  std::map<std::string, long> counts_;
  long total_ = 0;
};

void MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0755) != 0) Die("mkdir " + path);
}

int Make(const Tree& tree, bool transformed) {
  MakeFolder(tree.top);
  for (const std::string& folder : tree.folders) MakeFolder(tree.top + "/" + folder);
  for (const File& file : tree.files) {
    const std::string path = tree.top + "/" + file.folder + "/" + NameIn(file, transformed);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) Die("create " + path);
    const std::string content = Content(file);
    if (write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
      Die("write " + path);
    }
    close(fd);
  }
  return 0;
}

std::set<std::string> Entries(const std::string& path, Problems& problems) {
  std::set<std::string> names;
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) {
    problems.Add("folder cannot be listed", path + ": " + std::strerror(errno));
    return names;
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.insert(name);
  }
  closedir(dir);
  return names;
}

// Whether PATH is a regular file (not a link) holding exactly EXPECTED.
bool HoldsContent(const std::string& path, const std::string& expected, Problems& problems) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    problems.Add("not a regular file", path);
    return false;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW);
  if (fd < 0) {
    problems.Add("cannot be read", path + ": " + std::strerror(errno));
    return false;
  }
  char buffer[4096];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  close(fd);
  if (got < 0 || std::string(buffer, static_cast<std::size_t>(got)) != expected) {
    problems.Add("wrong content", path + " (expected \"" + expected + "\")");
    return false;
  }
  return true;
}

int Check(const Tree& tree, bool from_transformed, bool to_transformed, bool done) {
  Problems problems;
  std::map<std::string, std::set<std::string>> listed;
  const std::set<std::string> top_entries = Entries(tree.top, problems);
  const std::set<std::string> folders(tree.folders.begin(), tree.folders.end());
  for (const std::string& name : top_entries) {
    if (folders.count(name) == 0) problems.Add("entry that was not in the tree", tree.top + "/" + name);
  }
  for (const std::string& folder : tree.folders) {
    listed[folder] = Entries(tree.top + "/" + folder, problems);
  }

  long old_count = 0, new_count = 0;
  for (const File& file : tree.files) {
    std::set<std::string>& entries = listed[file.folder];
    const std::string& from = NameIn(file, from_transformed);
    const std::string& to = NameIn(file, to_transformed);
    const std::string folder_path = tree.top + "/" + file.folder + "/";
    const bool under_from = entries.erase(from) > 0;
    const bool under_to = from != to && entries.erase(to) > 0;
    if (under_from && under_to) {
      problems.Add("under both names", folder_path + from + " and " + to);
      continue;
    }
    if (!under_from && !under_to) {
      problems.Add("lost", folder_path + from + " (nor under " + to + ")");
      continue;
    }
    const std::string& found = under_from ? from : to;
    if (!HoldsContent(folder_path + found, Content(file), problems)) continue;
    if (!file.moves) continue;
    if (under_from) {
      ++old_count;
      if (done) problems.Add("not moved by the rerun", folder_path + from);
    } else {
      ++new_count;
    }
  }
  for (const auto& [folder, rest] : listed) {
    for (const std::string& name : rest) {
      problems.Add("entry that was not in the tree", tree.top + "/" + folder + "/" + name);
    }
  }
  problems.PrintHidden();
  std::printf("old %ld new %ld\n", old_count, new_count);
  return problems.total() > 0 ? 1 : 0;
}

std::vector<std::string> Lines(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) Die("open " + path);
  std::string text;
  char buffer[1 << 16];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
  if (got < 0) Die("read " + path);
  close(fd);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without its line end is a record cut short.
    if (end == std::string::npos) {
      lines.push_back(text.substr(start) + "\n(no line end)");
      break;
    }
    std::size_t stop = end;
    if (stop > start && text[stop - 1] == '\r') --stop;
    lines.push_back(text.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// "[HH:NN:SS ZZZ]" at the start of LINE.
bool HasStamp(const std::string& line) {
  static const char kShape[] = "[00:00:00 000]";
  if (line.size() < sizeof kShape - 1) return false;
  for (std::size_t i = 0; i < sizeof kShape - 1; ++i) {
    const bool digit = kShape[i] == '0';
    if (digit ? (line[i] < '0' || line[i] > '9') : line[i] != kShape[i]) return false;
  }
  return true;
}

bool IsHeaderLine(const std::string& line) {
  if (!line.empty() && line.find_first_not_of('*') == std::string::npos) return true;
  return HasStamp(line) && line.compare(14, 17, " Application Log(") == 0;
}

int Records(const std::string& log_dir, const Tree& tree, bool from_transformed,
            bool to_transformed, long kills) {
  Problems problems;
  // The move each file's SUCC record must name, old and new full path.
  std::unordered_map<std::string, std::size_t> by_move;
  for (std::size_t i = 0; i < tree.files.size(); ++i) {
    const File& file = tree.files[i];
    if (!file.moves) continue;
    const std::string folder_path = tree.top + "/" + file.folder + "/";
    by_move[folder_path + NameIn(file, from_transformed) + "\n" + folder_path +
            NameIn(file, to_transformed)] = i;
  }
  std::vector<int> recorded(tree.files.size(), 0);
  long records = 0;

  std::set<std::string> processing_logs;
  DIR* dir = opendir(log_dir.c_str());
  if (dir != nullptr) {
    while (const dirent* entry = readdir(dir)) {
      if (EndsWith(entry->d_name, kProcessingLogEnd)) processing_logs.insert(entry->d_name);
    }
    closedir(dir);
  }
  if (processing_logs.empty()) problems.Add("no processing log", log_dir);

  const std::string succ_field = "SUCC                ";
  for (const std::string& name : processing_logs) {
    const std::string path = log_dir + "/" + name;
    long line_number = 0;
    for (const std::string& line : Lines(path)) {
      ++line_number;
      const std::string where = name + ":" + std::to_string(line_number) + ": " + line;
      if (IsHeaderLine(line)) continue;
      if (!HasStamp(line) || line.size() < 37 || line[14] != 'I' || line[15] != ':' ||
          line[36] != ':') {
        problems.Add("not a whole record", where);
        continue;
      }
      const std::string field = line.substr(16, 20);
      const std::string message = line.substr(37);
      if (field == "SIIP                ") continue;
      if (field == "FAIL                ") {
        problems.Add("FAIL record", where);
        continue;
      }
      const std::size_t between = message.find("] >> [");
      if (field != succ_field || message.size() < 2 || message.front() != '[' ||
          message.back() != ']' || between == std::string::npos) {
        problems.Add("not a whole record", where);
        continue;
      }
      const std::string old_path = message.substr(1, between - 1);
      const std::string new_path = message.substr(between + 6, message.size() - between - 7);
      const auto found = by_move.find(old_path + "\n" + new_path);
      if (found == by_move.end()) {
        problems.Add("SUCC record of no move of this run", where);
        continue;
      }
      ++records;
      if (++recorded[found->second] == 2) problems.Add("second SUCC record for one file", where);
    }
  }

  long gaps = 0;
  for (std::size_t i = 0; i < tree.files.size(); ++i) {
    const File& file = tree.files[i];
    if (!file.moves) continue;
    const std::string path = tree.top + "/" + file.folder + "/" + NameIn(file, to_transformed);
    struct stat info;
    const bool moved = lstat(path.c_str(), &info) == 0;
    if (recorded[i] > 0 && !moved) problems.Add("SUCC record of a file not under its new name", path);
    if (recorded[i] > 0 || !moved) continue;
    if (++gaps <= kShownProblems) std::fprintf(stderr, "no SUCC record: %s\n", path.c_str());
  }
  if (gaps > kills) {
    problems.Add("files without a SUCC record",
                 std::to_string(gaps) + ", more than the " + std::to_string(kills) +
                     " the kills may leave");
  }
  problems.PrintHidden();
  std::printf("records %ld gaps %ld\n", records, gaps);
  return problems.total() > 0 ? 1 : 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: morwick-fault-check make TREE FOLDERS FILES plain|transformed\n"
               "       morwick-fault-check check TREE FOLDERS FILES FROM TO [--done]\n"
               "       morwick-fault-check records LOGDIR TREE FOLDERS FILES FROM TO KILLS\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "make" && argc == 6) {
    return Make(Describe(argv[2], std::atol(argv[3]), std::atol(argv[4])),
                IsTransformedForm(argv[5]));
  }
  if (mode == "check" && (argc == 7 || (argc == 8 && std::strcmp(argv[7], "--done") == 0))) {
    return Check(Describe(argv[2], std::atol(argv[3]), std::atol(argv[4])),
                 IsTransformedForm(argv[5]), IsTransformedForm(argv[6]), argc == 8);
  }
  if (mode == "records" && argc == 9) {
    return Records(argv[2], Describe(argv[3], std::atol(argv[4]), std::atol(argv[5])),
                   IsTransformedForm(argv[6]), IsTransformedForm(argv[7]), std::atol(argv[8]));
  }
  return Usage();
}
