// The resources Windows shows for the two built programs, read back from the
// executables as Explorer reads them: the version texts in Korean and English
// (Properties > Details), the fixed version, and the icon group IDI_ICON1
// that Qt gives the window and its taskbar entry. It lives beside the window
// program: cmake/windows, where the resources are written, holds no code.
// Built for Windows only.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace morwick {
namespace {

struct Program {
  const char* label;
  const char* built_path;  // UTF-8, as CMake knows it; made full before use
  std::wstring file_name;
  std::wstring internal_name;
  std::wstring description_ko;
  std::wstring description_en;
};

void PrintTo(const Program& program, std::ostream* out) { *out << program.label; }

std::wstring Wide(const char* ascii) { return std::wstring(ascii, ascii + std::strlen(ascii)); }

// A path from the build folder, as Windows takes it (under Wine the Unix
// path of the build becomes one on drive Z:).
std::wstring FullPath(const char* built_path) {
  const std::filesystem::path path(std::u8string(reinterpret_cast<const char8_t*>(built_path)));
  return std::filesystem::absolute(path).make_preferred().wstring();
}

// The whole version resource of a file.
std::vector<std::byte> ReadVersionInfo(const std::wstring& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return {};
  std::vector<std::byte> info(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, info.data())) return {};
  return info;
}

// The value at `sub_block`; false when there is none.
bool QueryValue(const std::vector<std::byte>& info, const std::wstring& sub_block, void** value,
                UINT* length) {
  return VerQueryValueW(info.data(), sub_block.c_str(), value, length) != 0;
}

// A string of one translation; "<missing>" when the block lacks it.
std::wstring StringValue(const std::vector<std::byte>& info, const std::wstring& translation,
                         const std::wstring& name) {
  void* value = nullptr;
  UINT length = 0;
  if (!QueryValue(info, L"\\StringFileInfo\\" + translation + L"\\" + name, &value, &length)) {
    return L"<missing>";
  }
  // The length counts the terminating zero when there is one.
  std::wstring text(static_cast<const wchar_t*>(value), length);
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

class WindowsResourcesTest : public testing::TestWithParam<Program> {
 protected:
  void SetUp() override {
    path_ = FullPath(GetParam().built_path);
    info_ = ReadVersionInfo(path_);
    ASSERT_FALSE(info_.empty()) << "no version resource in " << std::filesystem::path(path_)
                                << " (error " << GetLastError() << ")";
  }

  std::wstring path_;
  std::vector<std::byte> info_;
};

TEST_P(WindowsResourcesTest, TranslationsAreKoreanThenEnglishBothInUnicode) {
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(QueryValue(info_, L"\\VarFileInfo\\Translation", &value, &length));
  struct LanguageAndCodePage {
    WORD language;
    WORD code_page;
  };
  ASSERT_EQ(length, 2 * sizeof(LanguageAndCodePage));
  const auto* pairs = static_cast<const LanguageAndCodePage*>(value);
  EXPECT_EQ(pairs[0].language, 0x0412);  // Korean
  EXPECT_EQ(pairs[0].code_page, 1200);   // UTF-16
  EXPECT_EQ(pairs[1].language, 0x0409);  // US English
  EXPECT_EQ(pairs[1].code_page, 1200);
}

TEST_P(WindowsResourcesTest, EachTranslationNamesTheProgramItsMakersAndTheProjectVersion) {
  const Program& program = GetParam();
  struct Translation {
    std::wstring block;
    std::wstring description;
    std::wstring copyright;
  };
  const Translation translations[] = {
      {L"041204B0", program.description_ko, L"Copyright © 2026 Morwick project. MIT 라이선스."},
      {L"040904B0", program.description_en, L"Copyright © 2026 Morwick project. MIT License."},
  };
  const std::wstring version = Wide(MORWICK_VERSION);
  for (const Translation& t : translations) {
    SCOPED_TRACE(std::string(t.block.begin(), t.block.end()));
    EXPECT_EQ(StringValue(info_, t.block, L"CompanyName"), L"Morwick project");
    EXPECT_EQ(StringValue(info_, t.block, L"FileDescription"), t.description);
    EXPECT_EQ(StringValue(info_, t.block, L"LegalCopyright"), t.copyright);
    EXPECT_EQ(StringValue(info_, t.block, L"ProductName"), L"Morwick");
    EXPECT_EQ(StringValue(info_, t.block, L"ProductVersion"), version);
    EXPECT_EQ(StringValue(info_, t.block, L"FileVersion"), version);
    EXPECT_EQ(StringValue(info_, t.block, L"InternalName"), program.internal_name);
    EXPECT_EQ(StringValue(info_, t.block, L"OriginalFilename"), program.file_name);
  }
  // The name the program was really built under, so that OriginalFilename
  // would notice a renamed target.
  EXPECT_EQ(std::filesystem::path(path_).filename().wstring(), program.file_name);
}

TEST_P(WindowsResourcesTest, FixedVersionNumbersAreTheProjectVersion) {
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(QueryValue(info_, L"\\", &value, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  const DWORD most = MAKELONG(MORWICK_VERSION_MINOR, MORWICK_VERSION_MAJOR);
  const DWORD least = MAKELONG(0, MORWICK_VERSION_PATCH);
  EXPECT_EQ(fixed->dwFileVersionMS, most);
  EXPECT_EQ(fixed->dwFileVersionLS, least);
  EXPECT_EQ(fixed->dwProductVersionMS, most);
  EXPECT_EQ(fixed->dwProductVersionLS, least);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

// The icon group resource as it is stored (GRPICONDIR, GRPICONDIRENTRY):
// Windows declares these only in its documentation.
#pragma pack(push, 2)
struct IconGroupEntry {
  BYTE width;  // 0: 256
  BYTE height;
  BYTE colour_count;
  BYTE reserved;
  WORD planes;
  WORD bit_count;
  DWORD bytes;
  WORD id;  // of the RT_ICON resource with the image
};
struct IconGroupHeader {
  WORD reserved;
  WORD type;  // 1: icons
  WORD count;
};
#pragma pack(pop)

struct ModuleDeleter {
  void operator()(HMODULE module) const { FreeLibrary(module); }
};
using Module = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleDeleter>;

// RT_ICON and RT_GROUP_ICON, whose own macros give char names in a build
// without UNICODE.
wchar_t* const kIconType = MAKEINTRESOURCEW(3);
wchar_t* const kIconGroupType = MAKEINTRESOURCEW(14);

struct Resource {
  const std::byte* data = nullptr;
  DWORD size = 0;
};

Resource FindResourceData(HMODULE module, const wchar_t* name, const wchar_t* type) {
  HRSRC found = FindResourceW(module, name, type);
  if (found == nullptr) return {};
  HGLOBAL loaded = LoadResource(module, found);
  if (loaded == nullptr) return {};
  return {static_cast<const std::byte*>(LockResource(loaded)), SizeofResource(module, found)};
}

// The size an image of the group says it has: a PNG's from its IHDR, a
// bitmap's from its BITMAPINFOHEADER (whose height counts the mask too).
int StoredImageSize(const Resource& image, bool* png) {
  static constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  *png = image.size >= 24 && std::memcmp(image.data, kPngSignature, sizeof(kPngSignature)) == 0;
  if (*png) {
    const auto* width = reinterpret_cast<const unsigned char*>(image.data) + 16;  // big-endian
    return (width[0] << 24) | (width[1] << 16) | (width[2] << 8) | width[3];
  }
  BITMAPINFOHEADER bitmap{};
  if (image.size < sizeof(bitmap)) return 0;
  std::memcpy(&bitmap, image.data, sizeof(bitmap));
  if (bitmap.biSize < sizeof(bitmap) || bitmap.biHeight != 2 * bitmap.biWidth) return 0;
  return bitmap.biWidth;
}

// The width of the icon Windows makes from one image at the image's own size;
// 0 when it cannot make one.
int DecodedIconWidth(const Resource& image) {
  HICON icon = CreateIconFromResourceEx(reinterpret_cast<PBYTE>(const_cast<std::byte*>(image.data)),
                                        image.size, TRUE, 0x00030000, 0, 0, LR_DEFAULTCOLOR);
  if (icon == nullptr) return 0;
  ICONINFO parts{};
  int width = 0;
  if (GetIconInfo(icon, &parts)) {
    BITMAP bitmap{};
    if (parts.hbmColor != nullptr && GetObjectW(parts.hbmColor, sizeof(bitmap), &bitmap) != 0) {
      width = bitmap.bmWidth;
    }
    if (parts.hbmColor != nullptr) DeleteObject(parts.hbmColor);
    if (parts.hbmMask != nullptr) DeleteObject(parts.hbmMask);
  }
  DestroyIcon(icon);
  return width;
}

TEST_P(WindowsResourcesTest, IconGroupIdiIcon1HoldsEverySizeDrawnForItself) {
  Module module(LoadLibraryExW(path_.c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  ASSERT_NE(module, nullptr) << "error " << GetLastError();
  const Resource group = FindResourceData(module.get(), L"IDI_ICON1", kIconGroupType);
  ASSERT_NE(group.data, nullptr) << "no icon group IDI_ICON1";
  ASSERT_GE(group.size, sizeof(IconGroupHeader));
  IconGroupHeader header;
  std::memcpy(&header, group.data, sizeof(header));
  EXPECT_EQ(header.type, 1);
  ASSERT_EQ(group.size, sizeof(IconGroupHeader) + header.count * sizeof(IconGroupEntry));

  std::set<int> sizes;
  for (WORD i = 0; i < header.count; ++i) {
    IconGroupEntry entry;
    std::memcpy(&entry, group.data + sizeof(header) + i * sizeof(entry), sizeof(entry));
    const int size = entry.width == 0 ? 256 : entry.width;
    SCOPED_TRACE("the " + std::to_string(size) + " px image");
    EXPECT_EQ(entry.height, entry.width);
    EXPECT_EQ(entry.bit_count, 32);
    sizes.insert(size);
    const Resource image = FindResourceData(module.get(), MAKEINTRESOURCEW(entry.id), kIconType);
    ASSERT_NE(image.data, nullptr) << "the group names image " << entry.id << ", which is missing";
    EXPECT_EQ(image.size, entry.bytes);
    bool png = false;
    EXPECT_EQ(StoredImageSize(image, &png), size);
    // 256 px as PNG keeps the file small; Windows reads PNG only from Vista on,
    // and the small sizes must stay bitmaps for every reader.
    EXPECT_EQ(png, size == 256);
    // The title bar's and the taskbar's sizes: Windows makes an icon of each.
    if (size == 16 || size == 32) {
      EXPECT_EQ(DecodedIconWidth(image), size);
    }
  }
  EXPECT_EQ(sizes, (std::set<int>{16, 20, 24, 32, 40, 48, 64, 256}));
}

INSTANTIATE_TEST_SUITE_P(
    Programs, WindowsResourcesTest,
    testing::Values(
        Program{"Window", MORWICK_APP_PATH, L"Morwick.exe", L"Morwick",
                L"Morwick - 첨부파일 확장자 변형처리 및 원상복구",
                L"Morwick - renames attachment files to the server's protected form and back"},
        Program{"CommandLine", MORWICK_CLI_PATH, L"morwick-cli.exe", L"morwick-cli",
                L"Morwick 명령줄 - 첨부파일 확장자 변형처리 및 원상복구",
                L"Morwick command line - renames attachment files to the server's protected form "
                L"and back"}),
    [](const testing::TestParamInfo<Program>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace morwick
