// The progress line on a terminal's standard error: folders begun of the
// listed total, files handled and files per second, redrawn in place at most
// a few times a second however often it is told. Used only when standard
// error is a terminal.
// Not thread-safe.
#pragma once

#include <chrono>
#include <string>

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

  // Redraws when the last drawing is old enough.
  void Tick(const ProgressState& state);
  // Removes the line, so that other text can be written where it stood.
  void Erase();
  // Draws the last drawn line again after an Erase (at once, whatever the
  // time).
  void Redraw();

  static std::string Format(const ProgressState& state, double seconds);

 private:
  static constexpr Clock::duration kRedrawEvery = std::chrono::milliseconds(250);

  int fd_;
  Clock::time_point start_;
  Clock::time_point last_draw_{};
  bool drawn_once_ = false;
  bool shown_ = false;
  std::size_t shown_width_ = 0;  // characters of the line drawn last
  std::string last_line_;        // its drawing, from the start of the line
};

}  // namespace morwick::cli
