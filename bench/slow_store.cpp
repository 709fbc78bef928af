// slow_store: a FUSE pass-through file system over a backing folder that
// answers like a file server across a network: every request of the kinds
// that cost a round trip there waits a set time before it is done, and every
// request is counted by kind. Multi-threaded (libfuse's worker pool), so the
// requests of several client threads wait side by side, as they would on a
// server that answers several clients at once.
//
//   slow_store [options] BACKING MOUNTPOINT
//
// It runs in the foreground until unmounted (fusermount3 -u MOUNTPOINT) or
// sent SIGINT / SIGTERM, and writes its counts to the --stats file on
// SIGUSR1 and when it ends. See Usage() for the options.
//
// The low-level API is used so that the counts are those of the requests
// the kernel sends, each counted as it arrives, before its wait: one LOOKUP
// per name the kernel resolves without a valid cached entry (the new name
// of a rename among them: "lookup_missing" counts those that found
// nothing), one GETATTR per attribute fetch, one READDIR or READDIRPLUS
// (both "readdir") per buffer of entries, one RENAME or RENAME2 per rename
// ("rename_refused" counts those refused with EEXIST), one "forget" per
// inode forgotten; the rest by their own names, or as "other".
//
// The kernel keeps names and attributes 3 s by default, as an NFS client
// keeps attributes (acregmin); a rename through the mount makes both
// folders' attributes stale, as on NFS a change to a folder does. Absent
// names are not kept, so the new name of each rename costs a LOOKUP (an
// NFS client may skip that one).
#define FUSE_USE_VERSION 312  // 3.12: the loop configuration object
#include <dirent.h>
#include <fcntl.h>
#include <fuse_lowlevel.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

// ---- what is counted -------------------------------------------------------

// One counter per request kind the file system answers; kLookupMissing and
// kRenameRefused count the answers of the kind before them that found no
// such name (ENOENT) or a name already taken (EEXIST).
enum Kind {
  kLookup,
  kLookupMissing,
  kGetattr,
  kReaddir,
  kRename,
  kRenameRefused,
  kForget,
  kSetattr,
  kOpendir,
  kReleasedir,
  kOpen,
  kRelease,
  kRead,
  kWrite,
  kCreate,
  kMknod,
  kMkdir,
  kUnlink,
  kRmdir,
  kStatfs,
  kOther,
  kKindCount
};

constexpr const char* kKindNames[kKindCount] = {
    "lookup",  "lookup_missing", "getattr",    "readdir", "rename",  "rename_refused", "forget",
    "setattr", "opendir",        "releasedir", "open",    "release", "read",           "write",
    "create",  "mknod",          "mkdir",      "unlink",  "rmdir",   "statfs",         "other"};

std::atomic<long> g_counts[kKindCount];

// ---- settings ----------------------------------------------------------------

struct Settings {
  double rename_ms = 1.0;
  double lookup_ms = 0.2;
  double getattr_ms = 0.2;
  double readdir_ms = 0.2;
  double other_ms = 0.0;
  // Seconds the kernel may keep a name's entry, a file's attributes, and a
  // name's absence (why these, at the top of the file).
  double entry_timeout = 3.0;
  double attr_timeout = 3.0;
  double negative_timeout = 0.0;
  bool readdirplus = false;
  // The kernel checks permissions itself from the attributes; it then
  // fetches a folder's attributes again after each rename in it (the rename
  // made them stale), which an NFS client need not: its rename reply brings
  // them.
  bool default_permissions = false;
  unsigned max_threads = 64;
  bool clone_fd = false;
  // Every reply gives a file another inode number, as a NAS that keeps no
  // file ids, or a client that makes them up (CIFS noserverino), may.
  bool unstable_inodes = false;
  std::string stats_path;
  std::string backing;
  std::string mountpoint;
};

Settings g_settings;

void Usage(FILE* to) {
  std::fprintf(to, R"(Usage: slow_store [options] BACKING MOUNTPOINT
A pass-through FUSE file system over the folder BACKING, mounted on
MOUNTPOINT, that waits in each request as a network file server would.
  --rename-ms MS          wait in each rename (default 1)
  --lookup-ms MS          wait in each lookup (default 0.2)
  --getattr-ms MS         wait in each getattr (default 0.2)
  --readdir-ms MS         wait in each readdir / readdirplus (default 0.2)
  --other-ms MS           wait in each other request (default 0)
  --entry-timeout S       how long the kernel keeps a name (default 3)
  --attr-timeout S        how long the kernel keeps attributes (default 3)
  --negative-timeout S    how long the kernel keeps a name's absence (default 0)
  --readdirplus           list folders with their entries' attributes
                          (READDIRPLUS), as NFS does; default plain READDIR
  --default-permissions   the kernel checks permissions (it then asks for a
                          folder's attributes again after each rename in it);
                          default off: only the user who mounts has access
  --threads N             most worker threads (default 64)
  --clone-fd              one /dev/fuse descriptor per worker thread
  --unstable-inodes       give a file another inode number in every reply
                          (a store that keeps no file ids)
  --stats FILE            write the counts to FILE on SIGUSR1 and at the end
                          (a "# settings" line, then "KIND COUNT" lines);
                          default standard error at the end
Ends when unmounted (fusermount3 -u MOUNTPOINT) or on SIGINT / SIGTERM.
)");
}

// ---- waiting -----------------------------------------------------------------

void Wait(double ms) {
  if (ms <= 0) return;
  const long ns = std::lround(ms * 1e6);
  timespec left{ns / 1000000000L, ns % 1000000000L};
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) {
  }
}

// Counts a request of `kind` and waits as the server would for it.
void Arrive(Kind kind) {
  g_counts[kind].fetch_add(1, std::memory_order_relaxed);
  switch (kind) {
    case kLookup:
      Wait(g_settings.lookup_ms);
      break;
    case kGetattr:
      Wait(g_settings.getattr_ms);
      break;
    case kReaddir:
      Wait(g_settings.readdir_ms);
      break;
    case kRename:
      Wait(g_settings.rename_ms);
      break;
    default:
      Wait(g_settings.other_ms);
      break;
  }
}

// ---- inodes ------------------------------------------------------------------

// A backing file the kernel knows, held open with O_PATH, and how many
// lookups of it the kernel has not forgotten yet.
struct Inode {
  int fd = -1;
  dev_t dev = 0;
  ino_t ino = 0;
  uint64_t lookups = 0;
};

class InodeTable {
 public:
  bool OpenRoot(const std::string& path) {
    root_.fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return root_.fd >= 0;
  }

  Inode& Of(fuse_ino_t ino) {
    return ino == FUSE_ROOT_ID ? root_ : *reinterpret_cast<Inode*>(static_cast<uintptr_t>(ino));
  }

  // Takes one lookup of the backing file open as `fd` (which it keeps or
  // closes); returns the kernel's number for it.
  fuse_ino_t Hold(int fd, const struct stat& st) {
    std::lock_guard lock(mutex_);
    if (st.st_dev == root_.dev && st.st_ino == root_.ino) {
      close(fd);
      return FUSE_ROOT_ID;
    }
    Inode*& inode = by_id_[{st.st_dev, st.st_ino}];
    if (inode == nullptr) {
      inode = new Inode{fd, st.st_dev, st.st_ino, 0};
    } else {
      close(fd);
    }
    ++inode->lookups;
    return reinterpret_cast<uintptr_t>(inode);
  }

  void Forget(fuse_ino_t ino, uint64_t count) {
    if (ino == FUSE_ROOT_ID) return;
    std::lock_guard lock(mutex_);
    Inode* inode = &Of(ino);
    inode->lookups -= std::min(count, inode->lookups);
    if (inode->lookups > 0) return;
    by_id_.erase({inode->dev, inode->ino});
    close(inode->fd);
    delete inode;
  }

  void SetRootId(const struct stat& st) {
    root_.dev = st.st_dev;
    root_.ino = st.st_ino;
  }

 private:
  std::mutex mutex_;
  Inode root_;
  std::map<std::pair<dev_t, ino_t>, Inode*> by_id_;
};

InodeTable g_inodes;

int FdOf(fuse_ino_t ino) { return g_inodes.Of(ino).fd; }

// The path through which an O_PATH descriptor's file is opened or changed.
std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

int StatOf(int fd, struct stat& st) {
  return fstatat(fd, "", &st, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

// The inode number a reply shows: the backing file's, or with
// --unstable-inodes one never shown before.
std::atomic<std::uint64_t> g_made_up_inodes{1};
void ShowInode(struct stat& st) {
  if (!g_settings.unstable_inodes) return;
  st.st_ino = static_cast<ino_t>((g_made_up_inodes.fetch_add(1) << 32) | (st.st_ino & 0xffffffff));
}

// Resolves `name` in `parent` without counting or waiting (the request
// that asked has done both); 0 or an errno.
int Resolve(fuse_ino_t parent, const char* name, fuse_entry_param& entry) {
  int fd = openat(FdOf(parent), name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  entry = fuse_entry_param{};
  if (int err = StatOf(fd, entry.attr); err != 0) {
    close(fd);
    return err;
  }
  entry.ino = g_inodes.Hold(fd, entry.attr);
  ShowInode(entry.attr);
  entry.attr_timeout = g_settings.attr_timeout;
  entry.entry_timeout = g_settings.entry_timeout;
  return 0;
}

void ReplyEntry(fuse_req_t req, fuse_ino_t parent, const char* name) {
  fuse_entry_param entry;
  if (int err = Resolve(parent, name, entry); err != 0) {
    fuse_reply_err(req, err);
  } else {
    fuse_reply_entry(req, &entry);
  }
}

// ---- names -------------------------------------------------------------------

void Lookup(fuse_req_t req, fuse_ino_t parent, const char* name) {
  Arrive(kLookup);
  fuse_entry_param entry;
  int err = Resolve(parent, name, entry);
  if (err == 0) {
    fuse_reply_entry(req, &entry);
    return;
  }
  if (err == ENOENT) g_counts[kLookupMissing].fetch_add(1, std::memory_order_relaxed);
  if (err == ENOENT && g_settings.negative_timeout > 0) {
    entry = fuse_entry_param{};  // ino 0: the kernel keeps the absence
    entry.entry_timeout = g_settings.negative_timeout;
    fuse_reply_entry(req, &entry);
  } else {
    fuse_reply_err(req, err);
  }
}

void Forget(fuse_req_t req, fuse_ino_t ino, uint64_t count) {
  g_counts[kForget].fetch_add(1, std::memory_order_relaxed);
  g_inodes.Forget(ino, count);
  fuse_reply_none(req);
}

void ForgetMulti(fuse_req_t req, size_t count, fuse_forget_data* forgets) {
  g_counts[kForget].fetch_add(static_cast<long>(count), std::memory_order_relaxed);
  for (size_t i = 0; i < count; ++i) g_inodes.Forget(forgets[i].ino, forgets[i].nlookup);
  fuse_reply_none(req);
}

void Rename(fuse_req_t req, fuse_ino_t parent, const char* name, fuse_ino_t new_parent,
            const char* new_name, unsigned int flags) {
  Arrive(kRename);
  // The flags pass through, so RENAME_NOREPLACE refuses a taken name with
  // EEXIST as the backing file system does.
  if (renameat2(FdOf(parent), name, FdOf(new_parent), new_name, flags) != 0) {
    if (errno == EEXIST) g_counts[kRenameRefused].fetch_add(1, std::memory_order_relaxed);
    fuse_reply_err(req, errno);
    return;
  }
  fuse_reply_err(req, 0);
}

void Mknod(fuse_req_t req, fuse_ino_t parent, const char* name, mode_t mode, dev_t rdev) {
  Arrive(kMknod);
  if (mknodat(FdOf(parent), name, mode, rdev) != 0) return void(fuse_reply_err(req, errno));
  ReplyEntry(req, parent, name);
}

void Mkdir(fuse_req_t req, fuse_ino_t parent, const char* name, mode_t mode) {
  Arrive(kMkdir);
  if (mkdirat(FdOf(parent), name, mode) != 0) return void(fuse_reply_err(req, errno));
  ReplyEntry(req, parent, name);
}

void Symlink(fuse_req_t req, const char* target, fuse_ino_t parent, const char* name) {
  Arrive(kOther);
  if (symlinkat(target, FdOf(parent), name) != 0) return void(fuse_reply_err(req, errno));
  ReplyEntry(req, parent, name);
}

void Link(fuse_req_t req, fuse_ino_t ino, fuse_ino_t new_parent, const char* new_name) {
  Arrive(kOther);
  if (linkat(AT_FDCWD, ProcPath(FdOf(ino)).c_str(), FdOf(new_parent), new_name,
             AT_SYMLINK_FOLLOW) != 0) {
    return void(fuse_reply_err(req, errno));
  }
  ReplyEntry(req, new_parent, new_name);
}

void Unlink(fuse_req_t req, fuse_ino_t parent, const char* name) {
  Arrive(kUnlink);
  fuse_reply_err(req, unlinkat(FdOf(parent), name, 0) == 0 ? 0 : errno);
}

void Rmdir(fuse_req_t req, fuse_ino_t parent, const char* name) {
  Arrive(kRmdir);
  fuse_reply_err(req, unlinkat(FdOf(parent), name, AT_REMOVEDIR) == 0 ? 0 : errno);
}

void Readlink(fuse_req_t req, fuse_ino_t ino) {
  Arrive(kOther);
  char target[PATH_MAX + 1];
  ssize_t n = readlinkat(FdOf(ino), "", target, PATH_MAX);
  if (n < 0) return void(fuse_reply_err(req, errno));
  target[n] = '\0';
  fuse_reply_readlink(req, target);
}

// ---- attributes ----------------------------------------------------------------

void ReplyAttr(fuse_req_t req, fuse_ino_t ino) {
  struct stat st;
  if (int err = StatOf(FdOf(ino), st); err != 0) return void(fuse_reply_err(req, err));
  ShowInode(st);
  fuse_reply_attr(req, &st, g_settings.attr_timeout);
}

void Getattr(fuse_req_t req, fuse_ino_t ino, fuse_file_info*) {
  Arrive(kGetattr);
  ReplyAttr(req, ino);
}

// One time of a setattr request as utimensat takes it.
timespec TimeToSet(int to_set, int set_bit, int now_bit, const timespec& given) {
  if (to_set & now_bit) return timespec{0, UTIME_NOW};
  if (to_set & set_bit) return given;
  return timespec{0, UTIME_OMIT};
}

int ApplyAttr(int fd, const struct stat& attr, int to_set, fuse_file_info* fi) {
  const std::string path = ProcPath(fd);
  if ((to_set & FUSE_SET_ATTR_MODE) && chmod(path.c_str(), attr.st_mode) != 0) return errno;
  if (to_set & (FUSE_SET_ATTR_UID | FUSE_SET_ATTR_GID)) {
    const uid_t uid = (to_set & FUSE_SET_ATTR_UID) ? attr.st_uid : static_cast<uid_t>(-1);
    const gid_t gid = (to_set & FUSE_SET_ATTR_GID) ? attr.st_gid : static_cast<gid_t>(-1);
    if (fchownat(fd, "", uid, gid, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0) return errno;
  }
  if (to_set & FUSE_SET_ATTR_SIZE) {
    const int done = fi != nullptr ? ftruncate(static_cast<int>(fi->fh), attr.st_size)
                                   : truncate(path.c_str(), attr.st_size);
    if (done != 0) return errno;
  }
  if (to_set & (FUSE_SET_ATTR_ATIME | FUSE_SET_ATTR_MTIME)) {
    const timespec times[2] = {
        TimeToSet(to_set, FUSE_SET_ATTR_ATIME, FUSE_SET_ATTR_ATIME_NOW, attr.st_atim),
        TimeToSet(to_set, FUSE_SET_ATTR_MTIME, FUSE_SET_ATTR_MTIME_NOW, attr.st_mtim)};
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) return errno;
  }
  return 0;
}

void Setattr(fuse_req_t req, fuse_ino_t ino, struct stat* attr, int to_set, fuse_file_info* fi) {
  Arrive(kSetattr);
  if (int err = ApplyAttr(FdOf(ino), *attr, to_set, fi); err != 0) {
    return void(fuse_reply_err(req, err));
  }
  ReplyAttr(req, ino);
}

void Statfs(fuse_req_t req, fuse_ino_t ino) {
  Arrive(kStatfs);
  struct statvfs st;
  if (fstatvfs(FdOf(ino), &st) != 0) return void(fuse_reply_err(req, errno));
  fuse_reply_statfs(req, &st);
}

// ---- folders -----------------------------------------------------------------

// An open folder and where its listing stands.
struct Folder {
  DIR* dir = nullptr;
  off_t offset = 0;
  dirent* pending = nullptr;  // read, but not yet sent for want of room
};

Folder& FolderOf(fuse_file_info* fi) { return *reinterpret_cast<Folder*>(fi->fh); }

void Opendir(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
  Arrive(kOpendir);
  int fd = openat(FdOf(ino), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return void(fuse_reply_err(req, errno));
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    const int err = errno;
    close(fd);
    return void(fuse_reply_err(req, err));
  }
  fi->fh = reinterpret_cast<uintptr_t>(new Folder{dir, 0, nullptr});
  fuse_reply_open(req, fi);
}

bool IsDotOrDotDot(const char* name) {
  return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Adds `entry` to the reply buffer (with its attributes for READDIRPLUS, a
// lookup the kernel will forget); the bytes it took, more than `room` when
// it did not fit and was left out; negative an errno.
long AddEntry(fuse_req_t req, fuse_ino_t folder, const dirent& entry, bool plus, char* at,
              size_t room) {
  if (!plus) {
    struct stat st {};
    st.st_ino = entry.d_ino;
    ShowInode(st);
    st.st_mode = static_cast<mode_t>(entry.d_type) << 12;
    return static_cast<long>(fuse_add_direntry(req, at, room, entry.d_name, &st, entry.d_off));
  }
  fuse_entry_param param{};
  if (IsDotOrDotDot(entry.d_name)) {
    param.attr.st_ino = entry.d_ino;
    param.attr.st_mode = static_cast<mode_t>(entry.d_type) << 12;
  } else if (int err = Resolve(folder, entry.d_name, param); err != 0) {
    return -err;
  }
  const size_t size = fuse_add_direntry_plus(req, at, room, entry.d_name, &param, entry.d_off);
  if (size > room && param.ino != 0) g_inodes.Forget(param.ino, 1);
  return static_cast<long>(size);
}

void ReadFolder(fuse_req_t req, fuse_ino_t ino, size_t size, off_t offset, fuse_file_info* fi,
                bool plus) {
  Arrive(kReaddir);
  Folder& folder = FolderOf(fi);
  if (offset != folder.offset) {
    seekdir(folder.dir, offset);
    folder.pending = nullptr;
    folder.offset = offset;
  }
  std::vector<char> buffer(size);
  size_t used = 0;
  int err = 0;
  for (;;) {
    if (folder.pending == nullptr) {
      errno = 0;
      folder.pending = readdir(folder.dir);
      if (folder.pending == nullptr) {
        err = errno;
        break;
      }
    }
    const long added = AddEntry(req, ino, *folder.pending, plus, buffer.data() + used, size - used);
    if (added < 0) {
      err = static_cast<int>(-added);
      break;
    }
    if (static_cast<size_t>(added) > size - used) break;
    used += static_cast<size_t>(added);
    folder.offset = folder.pending->d_off;
    folder.pending = nullptr;
  }
  if (used == 0 && err != 0) return void(fuse_reply_err(req, err));
  fuse_reply_buf(req, buffer.data(), used);
}

void Readdir(fuse_req_t req, fuse_ino_t ino, size_t size, off_t offset, fuse_file_info* fi) {
  ReadFolder(req, ino, size, offset, fi, false);
}

void Readdirplus(fuse_req_t req, fuse_ino_t ino, size_t size, off_t offset, fuse_file_info* fi) {
  ReadFolder(req, ino, size, offset, fi, true);
}

void Releasedir(fuse_req_t req, fuse_ino_t, fuse_file_info* fi) {
  Arrive(kReleasedir);
  Folder* folder = &FolderOf(fi);
  closedir(folder->dir);
  delete folder;
  fuse_reply_err(req, 0);
}

void Fsyncdir(fuse_req_t req, fuse_ino_t, int datasync, fuse_file_info* fi) {
  Arrive(kOther);
  const int fd = dirfd(FolderOf(fi).dir);
  fuse_reply_err(req, (datasync ? fdatasync(fd) : fsync(fd)) == 0 ? 0 : errno);
}

// ---- files -------------------------------------------------------------------

void Open(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
  Arrive(kOpen);
  const int fd = open(ProcPath(FdOf(ino)).c_str(), (fi->flags & ~O_NOFOLLOW) | O_CLOEXEC);
  if (fd < 0) return void(fuse_reply_err(req, errno));
  fi->fh = static_cast<uint64_t>(fd);
  fuse_reply_open(req, fi);
}

void Create(fuse_req_t req, fuse_ino_t parent, const char* name, mode_t mode, fuse_file_info* fi) {
  Arrive(kCreate);
  const int fd =
      openat(FdOf(parent), name, ((fi->flags | O_CREAT) & ~O_NOFOLLOW) | O_CLOEXEC, mode);
  if (fd < 0) return void(fuse_reply_err(req, errno));
  fuse_entry_param entry;
  if (int err = Resolve(parent, name, entry); err != 0) {
    close(fd);
    return void(fuse_reply_err(req, err));
  }
  fi->fh = static_cast<uint64_t>(fd);
  fuse_reply_create(req, &entry, fi);
}

void Read(fuse_req_t req, fuse_ino_t, size_t size, off_t offset, fuse_file_info* fi) {
  Arrive(kRead);
  std::vector<char> buffer(size);
  const ssize_t n = pread(static_cast<int>(fi->fh), buffer.data(), size, offset);
  if (n < 0) return void(fuse_reply_err(req, errno));
  fuse_reply_buf(req, buffer.data(), static_cast<size_t>(n));
}

void Write(fuse_req_t req, fuse_ino_t, const char* data, size_t size, off_t offset,
           fuse_file_info* fi) {
  Arrive(kWrite);
  const ssize_t n = pwrite(static_cast<int>(fi->fh), data, size, offset);
  if (n < 0) return void(fuse_reply_err(req, errno));
  fuse_reply_write(req, static_cast<size_t>(n));
}

void Flush(fuse_req_t req, fuse_ino_t, fuse_file_info* fi) {
  Arrive(kOther);
  // Closing a duplicate reports the errors a close would, as close(2) on
  // the mount expects, and leaves the file open for the release.
  const int fd = dup(static_cast<int>(fi->fh));
  fuse_reply_err(req, fd >= 0 && close(fd) == 0 ? 0 : errno);
}

void Fsync(fuse_req_t req, fuse_ino_t, int datasync, fuse_file_info* fi) {
  Arrive(kOther);
  const int fd = static_cast<int>(fi->fh);
  fuse_reply_err(req, (datasync ? fdatasync(fd) : fsync(fd)) == 0 ? 0 : errno);
}

void Release(fuse_req_t req, fuse_ino_t, fuse_file_info* fi) {
  Arrive(kRelease);
  close(static_cast<int>(fi->fh));
  fuse_reply_err(req, 0);
}

// ---- the session ---------------------------------------------------------------

void Init(void*, fuse_conn_info* conn) {
  conn->want &= ~(FUSE_CAP_READDIRPLUS | FUSE_CAP_READDIRPLUS_AUTO | FUSE_CAP_WRITEBACK_CACHE);
  if (g_settings.readdirplus) conn->want |= FUSE_CAP_READDIRPLUS;
  // Lookups and listings in one folder need not wait for each other.
  if (conn->capable & FUSE_CAP_PARALLEL_DIROPS) conn->want |= FUSE_CAP_PARALLEL_DIROPS;
}

fuse_lowlevel_ops Operations() {
  fuse_lowlevel_ops ops{};
  ops.init = Init;
  ops.lookup = Lookup;
  ops.forget = Forget;
  ops.forget_multi = ForgetMulti;
  ops.getattr = Getattr;
  ops.setattr = Setattr;
  ops.readlink = Readlink;
  ops.mknod = Mknod;
  ops.mkdir = Mkdir;
  ops.unlink = Unlink;
  ops.rmdir = Rmdir;
  ops.symlink = Symlink;
  ops.rename = Rename;
  ops.link = Link;
  ops.open = Open;
  ops.read = Read;
  ops.write = Write;
  ops.flush = Flush;
  ops.release = Release;
  ops.fsync = Fsync;
  ops.opendir = Opendir;
  ops.readdir = Readdir;
  if (g_settings.readdirplus) ops.readdirplus = Readdirplus;
  ops.releasedir = Releasedir;
  ops.fsyncdir = Fsyncdir;
  ops.statfs = Statfs;
  ops.create = Create;
  return ops;
}

// The settings, on one line after "#", so that a reader of the counts
// knows what store gave them.
std::string SettingsLine() {
  const Settings& s = g_settings;
  char line[400];
  std::snprintf(line, sizeof line,
                "# rename_ms %g lookup_ms %g getattr_ms %g readdir_ms %g other_ms %g "
                "entry_timeout %g attr_timeout %g negative_timeout %g readdir %s "
                "default_permissions %s threads %u inodes %s\n",
                s.rename_ms, s.lookup_ms, s.getattr_ms, s.readdir_ms, s.other_ms, s.entry_timeout,
                s.attr_timeout, s.negative_timeout, s.readdirplus ? "plus" : "plain",
                s.default_permissions ? "on" : "off", s.max_threads,
                s.unstable_inodes ? "unstable" : "stable");
  return line;
}

std::string CountsText() {
  std::string text = SettingsLine();
  for (int kind = 0; kind < kKindCount; ++kind) {
    text += kKindNames[kind];
    text += ' ';
    text += std::to_string(g_counts[kind].load(std::memory_order_relaxed));
    text += '\n';
  }
  return text;
}

// Writes the counts to the stats file whole (a reader never sees half of
// them), or to standard error when there is none.
void WriteCounts() {
  const std::string text = CountsText();
  if (g_settings.stats_path.empty()) {
    std::fputs(text.c_str(), stderr);
    return;
  }
  const std::string part = g_settings.stats_path + ".part";
  FILE* out = std::fopen(part.c_str(), "w");
  if (out == nullptr || std::fputs(text.c_str(), out) < 0 || std::fclose(out) != 0 ||
      std::rename(part.c_str(), g_settings.stats_path.c_str()) != 0) {
    std::fprintf(stderr, "slow_store: cannot write %s: %s\n", g_settings.stats_path.c_str(),
                 std::strerror(errno));
  }
}

// SIGUSR1 is blocked in every thread (the workers inherit the mask) and
// taken here, so the counts are written outside any signal handler.
void StartCountsOnSignal() {
  sigset_t usr1;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &usr1, nullptr);
  std::thread([usr1] {
    for (;;) {
      int signal = 0;
      if (sigwait(&usr1, &signal) == 0) WriteCounts();
    }
  }).detach();
}

// ---- the command line ------------------------------------------------------------

bool ParseNumber(const char* text, double& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text, &end);
  return errno == 0 && end != text && *end == '\0' && std::isfinite(value) && value >= 0;
}

// Parses the command line into g_settings; false (having said why) when it
// is wrong.
bool ParseArgs(int argc, char** argv) {
  const std::pair<std::string_view, double*> numbers[] = {
      {"--rename-ms", &g_settings.rename_ms},
      {"--lookup-ms", &g_settings.lookup_ms},
      {"--getattr-ms", &g_settings.getattr_ms},
      {"--readdir-ms", &g_settings.readdir_ms},
      {"--other-ms", &g_settings.other_ms},
      {"--entry-timeout", &g_settings.entry_timeout},
      {"--attr-timeout", &g_settings.attr_timeout},
      {"--negative-timeout", &g_settings.negative_timeout}};
  std::vector<std::string> places;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    double* number = nullptr;
    for (const auto& [name, target] : numbers) {
      if (arg == name) number = target;
    }
    const bool takes_value = number != nullptr || arg == "--threads" || arg == "--stats";
    if (takes_value && i + 1 >= argc) {
      std::fprintf(stderr, "slow_store: %s needs a value\n", argv[i]);
      return false;
    }
    if (number != nullptr) {
      if (!ParseNumber(argv[++i], *number)) {
        std::fprintf(stderr, "slow_store: %s takes a number >= 0, not '%s'\n", argv[i - 1],
                     argv[i]);
        return false;
      }
    } else if (arg == "--threads") {
      double threads = 0;
      if (!ParseNumber(argv[++i], threads) || threads < 1 || threads > 10000 ||
          threads != std::floor(threads)) {
        std::fprintf(stderr, "slow_store: --threads takes a whole number 1..10000, not '%s'\n",
                     argv[i]);
        return false;
      }
      g_settings.max_threads = static_cast<unsigned>(threads);
    } else if (arg == "--stats") {
      g_settings.stats_path = argv[++i];
    } else if (arg == "--readdirplus") {
      g_settings.readdirplus = true;
    } else if (arg == "--default-permissions") {
      g_settings.default_permissions = true;
    } else if (arg == "--clone-fd") {
      g_settings.clone_fd = true;
    } else if (arg == "--unstable-inodes") {
      g_settings.unstable_inodes = true;
    } else if (arg == "-h" || arg == "--help") {
      Usage(stdout);
      std::exit(0);
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "slow_store: unknown option %s\n", argv[i]);
      return false;
    } else {
      places.emplace_back(arg);
    }
  }
  if (places.size() != 2) {
    std::fprintf(stderr, "slow_store: expected BACKING and MOUNTPOINT\n");
    return false;
  }
  g_settings.backing = places[0];
  g_settings.mountpoint = places[1];
  return true;
}

// Whether both folders are there and this process can reach the FUSE
// device; says what is wrong when not.
bool CheckPlaces() {
  struct stat st;
  for (const std::string* place : {&g_settings.backing, &g_settings.mountpoint}) {
    if (stat(place->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      std::fprintf(stderr, "slow_store: %s is no folder\n", place->c_str());
      return false;
    }
  }
  // Root opens the device itself; anyone else mounts through fusermount3.
  if (geteuid() == 0) {
    const int fd = open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
      std::fprintf(stderr,
                   "slow_store: cannot open /dev/fuse: %s (is the fuse module loaded, and in a "
                   "container, is the device passed in?)\n",
                   std::strerror(errno));
      return false;
    }
    close(fd);
  }
  return true;
}

// Mounts, answers until unmounted, unmounts and writes the counts; the
// exit status.
int Serve(fuse_session* session) {
  if (fuse_set_signal_handlers(session) != 0) {
    std::fprintf(stderr, "slow_store: cannot set the signal handlers\n");
    return 1;
  }
  if (fuse_session_mount(session, g_settings.mountpoint.c_str()) != 0) {
    std::fprintf(stderr,
                 "slow_store: cannot mount on %s (needs /dev/fuse and the right to mount: root, "
                 "or fusermount3 installed setuid)\n",
                 g_settings.mountpoint.c_str());
    fuse_remove_signal_handlers(session);
    return 1;
  }
  fuse_loop_config* loop = fuse_loop_cfg_create();
  fuse_loop_cfg_set_max_threads(loop, g_settings.max_threads);
  // Keep every thread once started: starting one costs more than a request.
  fuse_loop_cfg_set_idle_threads(loop, g_settings.max_threads);
  fuse_loop_cfg_set_clone_fd(loop, g_settings.clone_fd ? 1 : 0);
  const int status = fuse_session_loop_mt(session, loop);
  fuse_loop_cfg_destroy(loop);
  fuse_session_unmount(session);
  fuse_remove_signal_handlers(session);
  WriteCounts();
  return status == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (!ParseArgs(argc, argv)) {
    std::fputs("Try 'slow_store --help'.\n", stderr);
    return 2;
  }
  if (!CheckPlaces()) return 1;
  struct stat root_st;
  if (!g_inodes.OpenRoot(g_settings.backing) || fstat(FdOf(FUSE_ROOT_ID), &root_st) != 0) {
    std::fprintf(stderr, "slow_store: cannot open %s: %s\n", g_settings.backing.c_str(),
                 std::strerror(errno));
    return 1;
  }
  g_inodes.SetRootId(root_st);
  // The waits are a fraction of a millisecond: the default timer slack
  // (50 us) would lengthen each by a quarter.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  StartCountsOnSignal();

  // Without allow_other only the user who mounts may use the mount.
  std::string options = "-ofsname=slow_store,subtype=slow_store";
  if (g_settings.default_permissions) options += ",default_permissions";
  char* fuse_argv[] = {argv[0], const_cast<char*>(options.c_str()), nullptr};
  fuse_args args = FUSE_ARGS_INIT(2, fuse_argv);
  const fuse_lowlevel_ops ops = Operations();
  fuse_session* session = fuse_session_new(&args, &ops, sizeof ops, nullptr);
  if (session == nullptr) {
    std::fprintf(stderr, "slow_store: cannot start a FUSE session\n");
    return 1;
  }
  const int status = Serve(session);
  fuse_session_destroy(session);
  return status;
}
