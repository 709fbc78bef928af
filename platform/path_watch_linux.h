// PathWatch (Linux): tells, for the cost of a load (or where events cannot
// be signalled, of one read that finds nothing), that nothing has changed
// on the way to a folder since the last asking: inotify watches on the
// folder itself (moved, deleted) and on every folder its path goes through
// (an entry made, moved or deleted there, an unmount). Any event, or a
// queue that overflowed, says only "something changed": the caller then
// looks the path up as before. Nothing changed: no event since the last
// Changed().
//
// Only for a local file system (ext2/3/4, XFS, Btrfs, tmpfs, F2FS), where
// every change is made through this kernel and so is seen; a network file
// system is changed by other machines too. A mount put over a folder on
// the way gives no event (only root can do it).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace morwick::platform {

class PathWatch {
 public:
  PathWatch() = default;
  ~PathWatch();
  PathWatch(const PathWatch&) = delete;
  PathWatch& operator=(const PathWatch&) = delete;

  // Watches `native_path` (a full path, without trailing delimiter but for
  // "/") of the folder open as `folder_fd`. False (and nothing watched)
  // where it cannot: another kind of file system, no inotify instance or
  // watch left, a path that cannot be watched.
  bool Start(int folder_fd, const std::string& native_path);
  // Watches the file open as `file_fd` (reached through /proc/self/fd, so
  // the very file whatever its names) for a change of its attributes, its
  // link count among them. False (and nothing watched) where it cannot be,
  // as for Start.
  bool StartOnFile(int file_fd);
  bool watching() const { return fd_ >= 0; }
  // Whether anything on the way may have changed since Start or the last
  // call; empties the queue when it reads it. True when the queue cannot
  // be read. Asked on the thread that started the watch: that thread is
  // the one its events are signalled to.
  bool Changed();
  // Whether the watch's events are signalled (false: its queue is read).
  bool signalled() const { return signalled_; }
  // The real-time signal that tells them, besides SIGIO.
  static int Signal();
  // Ends the watch. Its inotify instance, emptied, is kept for the next
  // watch this thread starts, here or in another PathWatch.
  void Stop();

 private:
  // Ends any watch and opens an inotify instance for one on the file system
  // of `watched_fd` (or takes the thread's spare), its events signalled
  // where they can be; false (nothing open) on another kind of file system
  // or without an instance.
  bool OpenInstance(int watched_fd);
  // Adds a watch on `path` to the instance.
  bool Watch(const char* path, std::uint32_t events);
  // Makes the instance, its watches removed, the thread's spare; false
  // (and the instance is to be closed) where it cannot be.
  bool Park();

  int fd_ = -1;
  bool signalled_ = false;
  pid_t owner_ = 0;                      // the thread that opened the instance
  std::vector<int> watches_;             // on fd_
  std::uint64_t unqueued_at_start_ = 0;  // the unqueued signals before Start
};

}  // namespace morwick::platform
