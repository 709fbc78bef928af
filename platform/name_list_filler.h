// A folder listing's list of names, filled over the strings it already
// holds so that their storage is reused from listing to listing. When the
// filler goes, the list is cut to the names it was given: a listing that
// ends part way keeps what it read.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace morwick::platform {

class NameListFiller {
 public:
  explicit NameListFiller(std::vector<std::u16string>& names) : names_(names) {}
  ~NameListFiller() { names_.resize(filled_); }
  NameListFiller(const NameListFiller&) = delete;
  NameListFiller& operator=(const NameListFiller&) = delete;

  // The next name, from its UTF-16 code units [first, last), held one after
  // the other (a string's, an array's).
  template <typename Units>
  void Add(Units first, Units last) {
    const std::size_t length = static_cast<std::size_t>(last - first);
    if (filled_ < names_.size()) {
      Assign(names_[filled_], std::to_address(first), length);
    } else {
      names_.emplace_back(first, last);
    }
    ++filled_;
  }
  // The names added so far.
  std::size_t size() const { return filled_; }

 private:
  // Into the string's own storage. Assigning a range of another unit type
  // (Windows' wchar_t) would build a temporary string first, an allocation
  // for every name of every listing: its units are converted one by one.
  template <typename Unit>
  static void Assign(std::u16string& name, const Unit* units, std::size_t length) {
    if constexpr (std::is_same_v<Unit, char16_t>) {
      name.assign(units, length);
    } else {
      name.resize(length);
      for (std::size_t i = 0; i < length; ++i) name[i] = static_cast<char16_t>(units[i]);
    }
  }

  std::vector<std::u16string>& names_;
  std::size_t filled_ = 0;
};

}  // namespace morwick::platform
