// The application title the error box and the plain messages show.
#include "ui/application_title.h"

#include <gtest/gtest.h>

#include <QString>
#include <string>

namespace morwick {
namespace {

// The friend PrintTo is found through the argument's type, so GoogleTest prints a row's name
// instead of the raw bytes of its pointers.
struct TitleRow {
  const char* name;
  const char* executable;
  const char* title;
  friend void PrintTo(const TitleRow& row, std::ostream* out) { *out << row.name; }
};

class ApplicationTitleTest : public ::testing::TestWithParam<TitleRow> {};

TEST_P(ApplicationTitleTest, CutAtFirstDotFirstCharacterKeptRestLowered) {
  // Both directions go through UTF-8, so the Hangul row compares byte for byte with its literal.
  EXPECT_EQ(ApplicationTitleFor(QString::fromUtf8(GetParam().executable)).toStdString(),
            GetParam().title);
}

// "ABC.EXE" is cut at index 3 to "ABC", then "A" stays and "BC" becomes "bc". Row names become
// part of the test names, so each must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, ApplicationTitleTest,
    ::testing::Values(TitleRow{"two_dots_cut_at_the_first", "/opt/Tools/Sample.Tool.exe", "Sample"},
                      TitleRow{"capitals_after_the_first_lowered", "/opt/Tools/MyTool.exe",
                               "Mytool"},
                      TitleRow{"no_extension", "/usr/bin/Morwick", "Morwick"},
                      TitleRow{"small_first_letter_stays_small", "/usr/bin/morwick", "morwick"},
                      TitleRow{"all_capitals", "/x/ABC.EXE", "Abc"},
                      TitleRow{"hangul_name", "/x/변환도구.exe", "변환도구"},
                      TitleRow{"name_starting_with_dot_is_empty", "/x/.hidden", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morwick
