// log_write_bench: what writing the two day logs costs when several workers
// write them at once, as morwick-cli --jobs does: each of T threads writes,
// per "file", one processing record and one general-log record, N files in
// all. Three ways, each into fresh files in LOGDIR:
//   tlogfile   the two TLogFile objects the runs use (each record built and
//              written with one write(2) under the log's own lock)
//   mutex      the same records, built and written under one std::mutex per
//              log: a plain lock, whose waiters sleep at once
//   bare       the same bytes, each with its own write(2) to an O_APPEND
//              file, no lock at all: the kernel keeps each write whole
//              against the others, but a write cut short (a full disk)
//              could no longer be cut off again safely
// Prints, for T = 1, 2, 4 and 8, each way's records per second.
//   log_write_bench LOGDIR [FILES]
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "log/log_file.h"
#include "platform/text.h"

namespace {

using Clock = std::chrono::steady_clock;

// The message of file `i` of worker `t`, as a run's SUCC record holds it.
std::u16string Message(int t, int i) {
  return morwick::platform::FromUtf8("[/srv/corvane/attach/2016/" + std::to_string(t) + "/report" +
                                     std::to_string(i) + ".docx] >> [/srv/corvane/" +
                                     "attach/2016/" + std::to_string(t) + "/report" +
                                     std::to_string(i) + "^docxcv++]");
}

template <typename PerFile>
double Timed(int threads, int files, PerFile per_file) {
  const Clock::time_point start = Clock::now();
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([=] {
      for (int i = t; i < files; i += threads) per_file(t, i);
    });
  }
  for (std::thread& worker : workers) worker.join();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double WithTLogFile(const std::string& folder, int threads, int files) {
  morwick::TLogFile::Environment environment;
  environment.log_folder = morwick::platform::FromUtf8(folder + "/");
  morwick::TLogFile general(morwick::lgInfomation, u"", environment);
  morwick::TLogFile processing(morwick::lgInfomation, u"처리결과", environment);
  const std::u16string succ = u"SUCC", sender = u"TMorwickCli";
  return Timed(threads, files, [&](int t, int i) {
    const std::u16string message = Message(t, i);
    processing.Write(succ, message, morwick::lgInfomation);
    general.Write(sender, message, morwick::lgInfomation);
  });
}

// A record's bytes as the logs write them, near enough: stamp, level,
// name field, message, CR LF.
std::string RecordBytes(const std::string& name, const std::u16string& message) {
  std::string line = "[12:00:00 000]I:" + name + std::string(20 - name.size(), ' ') + ":";
  line += morwick::platform::ToUtf8(message);
  line += "\r\n";
  return line;
}

int OpenAppending(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

double WithLocks(const std::string& folder, int threads, int files, bool locked) {
  const int general = OpenAppending(folder + "/general.log");
  const int processing = OpenAppending(folder + "/processing.log");
  if (general < 0 || processing < 0) {
    std::perror("log_write_bench: open");
    std::exit(1);
  }
  std::mutex general_lock, processing_lock;
  const auto write_record = [locked](int fd, std::mutex& lock, const std::string& bytes) {
    std::unique_lock hold(lock, std::defer_lock);
    if (locked) hold.lock();
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      std::perror("log_write_bench: write");
      std::exit(1);
    }
  };
  const double seconds = Timed(threads, files, [&](int t, int i) {
    const std::u16string message = Message(t, i);
    write_record(processing, processing_lock, RecordBytes("SUCC", message));
    write_record(general, general_lock, RecordBytes("TMorwickCli", message));
  });
  ::close(general);
  ::close(processing);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: log_write_bench LOGDIR [FILES]\n");
    return 2;
  }
  const std::string root = argv[1];
  const int files = argc == 3 ? std::atoi(argv[2]) : 100000;
  if (files < 1) {
    std::fprintf(stderr, "log_write_bench: FILES is a whole number above 0\n");
    return 2;
  }
  std::printf(
      "%d files, two records each, records per second (ratio to the same way with 1 thread)\n",
      files);
  std::printf("%-9s %22s %22s %22s\n", "threads", "tlogfile", "mutex", "bare");
  double first[3] = {0, 0, 0};
  for (const int threads : {1, 2, 4, 8}) {
    double rate[3];
    for (int way = 0; way < 3; ++way) {
      const std::string folder = root + "/" + std::to_string(threads) + "-" + std::to_string(way);
      std::filesystem::remove_all(folder);
      std::filesystem::create_directories(folder);
      const double seconds = way == 0   ? WithTLogFile(folder, threads, files)
                             : way == 1 ? WithLocks(folder, threads, files, true)
                                        : WithLocks(folder, threads, files, false);
      rate[way] = 2.0 * files / seconds;
      if (threads == 1) first[way] = rate[way];
      std::filesystem::remove_all(folder);
    }
    std::printf("%-9d", threads);
    for (int way = 0; way < 3; ++way)
      std::printf(" %14.0f (%4.2fx)", rate[way], rate[way] / first[way]);
    std::printf("\n");
  }
  return 0;
}
