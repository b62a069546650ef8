#include "ShowDrawing.h"

#include "Convert.h"
#include "DrawingsFolder.h"
#include "SystemMessage.h"
#include "Text.h"

#include <windows.h>

#include <filesystem>

namespace plimsek {

namespace {

std::wstring FullName(const std::wstring& file) {
    const DWORD size = GetFullPathNameW(file.c_str(), 0, nullptr, nullptr);
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(file.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return file;
    full.resize(length);
    return full;
}

// The name after the last backslash or slash: the drawing's own name.
std::wstring FileNameOf(const std::wstring& file) {
    const std::size_t slash = file.find_last_of(L"\\/:");
    return slash == std::wstring::npos ? file : file.substr(slash + 1);
}

// A name no other conversion uses: GetTempFileNameW makes the file "cnvNNNN.tmp"
// and so takes the name, and the conversion is written beside it with ".dxf"
// added, where the converter itself makes it whole or not at all.
class ConversionName {
public:
    explicit ConversionName(const std::wstring& folder) {
        wchar_t name[MAX_PATH + 1] = {};
        if (GetTempFileNameW(folder.c_str(), L"cnv", 0, name) == 0)
            throw DrawingsFolderError("Cannot write into the folder " + Utf8FromWide(folder) +
                                      ": " + SystemMessage(GetLastError()));
        Taken = name;
    }
    ~ConversionName() {
        DeleteFileW(Taken.c_str());
        DeleteFileW(Drawing().c_str()); // still there only when it was not kept
    }
    ConversionName(const ConversionName&) = delete;
    ConversionName& operator=(const ConversionName&) = delete;

    std::wstring Drawing() const { return Taken + L".dxf"; }

private:
    std::wstring Taken;
};

} // namespace

std::wstring DrawingToShow(const std::wstring& file) {
    const std::wstring full = FullName(file);
    if (convert::ShowsAsItStands(std::filesystem::path(full))) return full;
    const std::wstring folder = DrawingsFolder();
    const ConversionName converted(folder);
    convert::ConvertDrawing(std::filesystem::path(full),
                            std::filesystem::path(converted.Drawing()));
    return KeepConverted(converted.Drawing(), folder, FileNameOf(full));
}

} // namespace plimsek
