/*
 * Keeps one line of progress on a terminal, drawn over itself. Tick and TickListing drop calls
 * that come too soon after the last drawing, then pass a formatted text to Draw, which remembers
 * the bytes written and the columns taken. Erase needs that width to blank the line, and Redraw
 * those bytes to bring it back. ListFolderTrees joins a meter to the folder walk through
 * ListingWatch, which also ends the walk on a stop signal.
 */
#include "cli/progress.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "cli/console.h"
#include "cli/messages.h"

namespace morwick::cli {

namespace {

// The columns `text` (UTF-8) takes on a terminal: one a character, two for
// the wide ones of Hangul and CJK, so that an erase by blanks covers the
// line without wrapping.
std::size_t Columns(std::string_view text) {
  // Counts each character at its lead byte: "폴더 1/4" takes 2 + 2 + 1 + 3 = 8 columns.
  std::size_t columns = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    // Three-byte forms from U+1100 (Hangul Jamo) on hold the wide scripts.
    columns += (byte >= 0xE1 && byte <= 0xED) || byte == 0xEF ? 2 : 1;
  }
  return columns;
}

}  // namespace

ProgressMeter::ProgressMeter(int fd, Clock::time_point start) : fd_(fd), start_(start) {}

std::string ProgressMeter::Format(const ProgressState& state, double seconds,
                                  long long files_expected) {
  const double rate = seconds > 0 ? static_cast<double>(state.files_handled) / seconds : 0.0;
  char rate_text[32];
  std::snprintf(rate_text, sizeof rate_text, "%.0f", rate);
  std::string text = Text(Msg::kProgress,
                          {std::to_string(state.folders_begun), std::to_string(state.folders_total),
                           std::to_string(state.files_handled), rate_text});
  if (files_expected <= 0) return text;
  // The files handled may pass the count when files came into the folders
  // after the survey.
  const long long handled = std::min(state.files_handled, files_expected);
  // Division rounds down, so 999 of 1000 is 99% and 100% appears only when the whole count is
  // reached.
  const long long percent = handled * 100 / files_expected;
  const std::string left =
      handled > 0 ? FormatDuration(seconds * static_cast<double>(files_expected - handled) /
                                   static_cast<double>(handled))
                  : "?";
  return text + Text(Msg::kProgressShare, {std::to_string(percent), left});
}

std::string ProgressMeter::FormatDuration(double seconds) {
  // Rounded before it is split, so 59.6 becomes 60 and prints as "1:00", never "0:60".
  const auto whole = static_cast<long long>(seconds + 0.5);
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                  whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  }
  return text;
}

std::string ProgressMeter::FormatListing(int folders_found) {
  return Text(Msg::kListing, {std::to_string(folders_found)});
}

void ProgressMeter::Tick(const ProgressState& state) {
  if (state.folders_total == 0) return;  // the run has not set its bars yet
  Clock::time_point now = Clock::now();
  if (drawn_once_ && now - last_draw_ < kRedrawEvery) return;
  std::chrono::duration<double> elapsed = now - start_;
  Draw(Format(state, elapsed.count(), files_expected_), now);
}

void ProgressMeter::TickListing(int folders_found) {
  Clock::time_point now = Clock::now();
  // Before the first drawing the wait is counted from the start, so a walk shorter than
  // kRedrawEvery draws nothing.
  if (now - (drawn_once_ ? last_draw_ : start_) < kRedrawEvery) return;
  Draw(FormatListing(folders_found), now);
}

void ProgressMeter::Draw(const std::string& text, Clock::time_point now) {
  drawn_once_ = true;
  last_draw_ = now;
  // The old line's erase is stored as part of the new one, so Redraw can write `last_line_` as it
  // stands. After an Erase there is nothing to blank, hence the width 0.
  last_line_ = EraseLine(shown_ ? shown_width_ : 0);
  last_line_ += text;
  WriteAll(fd_, last_line_);
  shown_ = true;
  shown_width_ = Columns(text);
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
  // Without a terminal the watch gets no meter but still ends the walk on a stop signal.
  ListingWatch watch(listing ? &*listing : nullptr);
  for (const std::u16string& path : paths) AddFolderTree(folders, path, &watch);
  if (listing) listing->Erase();
}

}  // namespace morwick::cli
