// The progress line on a terminal's standard error: during the run, folders
// begun of the listed total, files handled and files per second, and, when
// the files to come are known (the survey before the run counted them), the
// share done and an estimate of the time left; before it,
// while the folder list is made, the folders found so far. Redrawn in place
// at most a few times a second however often it is told. Used only when
// standard error is a terminal.
// Not thread-safe.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "transform/folder_list.h"

namespace morwick::cli {

struct ProgressState {
  int folders_begun = 0;
  int folders_total = 0;
  long long files_handled = 0;
};

class ProgressMeter {
 public:
  using Clock = std::chrono::steady_clock;

  // `fd` is the terminal to draw on.
  ProgressMeter(int fd, Clock::time_point start);

  // The files the run will go through, as counted before it: the line then
  // shows the share done and the time left.
  void ExpectFiles(long long files) { files_expected_ = files; }
  // Redraws when the last drawing is old enough.
  void Tick(const ProgressState& state);
  // The folder walk's line: like Tick, except that the first drawing waits
  // until the walk has gone on for a while, so that a short walk leaves no
  // trace on the terminal.
  void TickListing(int folders_found);
  // Removes the line, so that other text can be written where it stood.
  void Erase();
  // Draws the last drawn line again after an Erase (at once, whatever the
  // time).
  void Redraw();

  // `files_expected` 0: not known, and neither share nor time left shown.
  static std::string Format(const ProgressState& state, double seconds,
                            long long files_expected = 0);
  // "0:07", "12:30", "2:05:09".
  static std::string FormatDuration(double seconds);
  static std::string FormatListing(int folders_found);

 private:
  static constexpr Clock::duration kRedrawEvery = std::chrono::milliseconds(250);

  void Draw(const std::string& text, Clock::time_point now);

  int fd_;
  Clock::time_point start_;
  long long files_expected_ = 0;
  Clock::time_point last_draw_{};
  bool drawn_once_ = false;
  bool shown_ = false;
  std::size_t shown_width_ = 0;  // characters of the line drawn last
  std::string last_line_;        // its drawing, from the start of the line
};

// The folder walk's observer for the tool: ends the walk as soon as a stop
// signal has arrived (see console.h) and shows the count of folders listed
// so far on `meter` (nullptr: nothing shown).
class ListingWatch : public FolderWalkObserver {
 public:
  explicit ListingWatch(ProgressMeter* meter) : meter_(meter) {}
  bool StopWalk(int listed) override;

 private:
  ProgressMeter* meter_;
};

// The walk of a run: every path with its subfolders appended to `folders`
// (AddFolderTree). A stop signal ends it at once (StopSignalled() then
// says so); on a terminal it shows on standard error how many folders it
// has found, should it take a while.
void ListFolderTrees(const std::vector<std::u16string>& paths, TargetFolderList& folders);

}  // namespace morwick::cli
