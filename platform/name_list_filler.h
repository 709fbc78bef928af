// A folder listing's list of names, filled over the strings it already
// holds so that their storage is reused from listing to listing. When the
// filler goes, the list is cut to the names it was given: a listing that
// ends part way keeps what it read.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace morwick::platform {

class NameListFiller {
 public:
  explicit NameListFiller(std::vector<std::u16string>& names) : names_(names) {}
  ~NameListFiller() { names_.resize(filled_); }
  NameListFiller(const NameListFiller&) = delete;
  NameListFiller& operator=(const NameListFiller&) = delete;

  // The next name, from its UTF-16 code units [first, last).
  template <typename Units>
  void Add(Units first, Units last) {
    if (filled_ < names_.size()) {
      names_[filled_].assign(first, last);
    } else {
      names_.emplace_back(first, last);
    }
    ++filled_;
  }

 private:
  std::vector<std::u16string>& names_;
  std::size_t filled_ = 0;
};

}  // namespace morwick::platform
