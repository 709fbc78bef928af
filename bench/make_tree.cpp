// morwick-bench-tree: makes the benchmark's trees, fast, straight through
// the system calls.
//   morwick-bench-tree files DIR FOLDERS FILES   DIR/d0000/f000000.dat ... (empty files)
//   morwick-bench-tree folders DIR COUNT         COUNT folders below DIR, 1,000 to a group
// DIR must not exist yet. Exits 1 on the first failure, naming it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Die(const std::string& what) {
  std::perror(what.c_str());
  std::exit(1);
}

void MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0755) != 0) Die("mkdir " + path);
}

std::string Numbered(const char* prefix, long n, int width) {
  char text[64];
  std::snprintf(text, sizeof text, "%s%0*ld", prefix, width, n);
  return text;
}

void MakeFiles(const std::string& top, long folders, long files) {
  MakeFolder(top);
  for (long d = 0; d < folders; ++d) {
    const std::string folder = top + "/" + Numbered("d", d, 4);
    MakeFolder(folder);
    int dir_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir_fd < 0) Die("open " + folder);
    for (long f = 0; f < files; ++f) {
      const std::string name = Numbered("f", f, 6) + ".dat";
      int fd = openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      if (fd < 0) Die("create " + folder + "/" + name);
      close(fd);
    }
    close(dir_fd);
  }
}

void MakeFolders(const std::string& top, long count) {
  MakeFolder(top);
  std::string group;
  for (long i = 0; i < count; ++i) {
    if (i % 1000 == 0) {
      group = top + "/" + Numbered("g", i / 1000, 4);
      MakeFolder(group);
    } else {
      MakeFolder(group + "/" + Numbered("s", i % 1000, 3));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "files" && argc == 5) {
    MakeFiles(argv[2], std::atol(argv[3]), std::atol(argv[4]));
  } else if (mode == "folders" && argc == 4) {
    MakeFolders(argv[2], std::atol(argv[3]));
  } else {
    std::fprintf(stderr,
                 "usage: morwick-bench-tree files DIR FOLDERS FILES\n"
                 "       morwick-bench-tree folders DIR COUNT\n");
    return 2;
  }
  return 0;
}
