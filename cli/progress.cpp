#include "cli/progress.h"

#include <cstdio>
#include <optional>
#include <string>

#include "cli/console.h"

namespace morwick::cli {

ProgressMeter::ProgressMeter(int fd, Clock::time_point start) : fd_(fd), start_(start) {}

std::string ProgressMeter::Format(const ProgressState& state, double seconds) {
  double rate = seconds > 0 ? static_cast<double>(state.files_handled) / seconds : 0.0;
  char text[160];
  std::snprintf(text, sizeof text, "folders %d/%d  files %lld  %.0f files/s", state.folders_begun,
                state.folders_total, state.files_handled, rate);
  return text;
}

std::string ProgressMeter::FormatListing(int folders_found) {
  return "listing folders: " + std::to_string(folders_found) + " found";
}

void ProgressMeter::Tick(const ProgressState& state) {
  if (state.folders_total == 0) return;  // the run has not set its bars yet
  Clock::time_point now = Clock::now();
  if (drawn_once_ && now - last_draw_ < kRedrawEvery) return;
  std::chrono::duration<double> elapsed = now - start_;
  Draw(Format(state, elapsed.count()), now);
}

void ProgressMeter::TickListing(int folders_found) {
  Clock::time_point now = Clock::now();
  if (now - (drawn_once_ ? last_draw_ : start_) < kRedrawEvery) return;
  Draw(FormatListing(folders_found), now);
}

void ProgressMeter::Draw(const std::string& text, Clock::time_point now) {
  drawn_once_ = true;
  last_draw_ = now;
  last_line_ = EraseLine(shown_ ? shown_width_ : 0);
  last_line_ += text;
  WriteAll(fd_, last_line_);
  shown_ = true;
  shown_width_ = text.size();
}

void ProgressMeter::Erase() {
  if (!shown_) return;
  WriteAll(fd_, EraseLine(shown_width_));
  shown_ = false;
}

void ProgressMeter::Redraw() {
  if (shown_ || last_line_.empty()) return;
  WriteAll(fd_, last_line_);
  shown_ = true;
}

bool ListingWatch::StopWalk(int listed) {
  if (StopSignalled()) return true;
  if (meter_ != nullptr) meter_->TickListing(listed);
  return false;
}

void ListFolderTrees(const std::vector<std::u16string>& paths, TargetFolderList& folders) {
  std::optional<ProgressMeter> listing;
  if (IsTerminal(kStderr)) listing.emplace(kStderr, ProgressMeter::Clock::now());
  ListingWatch watch(listing ? &*listing : nullptr);
  for (const std::u16string& path : paths) AddFolderTree(folders, path, &watch);
  if (listing) listing->Erase();
}

}  // namespace morwick::cli
