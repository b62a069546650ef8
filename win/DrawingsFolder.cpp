#include "DrawingsFolder.h"

#include "NumberedName.h"
#include "SystemMessage.h"
#include "Text.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <array>

namespace plimsek {

namespace {

// Far more than anyone converts of one name; a bound all the same, so a folder
// that refuses every new name ends with a message instead of a long search.
constexpr int MostNumbers = 9999;

std::string Utf8(const std::wstring& text) {
    return Utf8FromWide(text);
}

// A file opened for reading alone, closed when it goes.
class ReadFileHandle {
public:
    explicit ReadFileHandle(const std::wstring& name)
        : Handle(CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~ReadFileHandle() {
        if (Handle != INVALID_HANDLE_VALUE) CloseHandle(Handle);
    }
    ReadFileHandle(const ReadFileHandle&) = delete;
    ReadFileHandle& operator=(const ReadFileHandle&) = delete;

    HANDLE Handle;
};

// Only a file can hold the same drawing; a folder of that name is another
// thing of that name.
bool SameContents(const std::wstring& a, const std::wstring& b) {
    const DWORD attributes = GetFileAttributesW(b.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    const ReadFileHandle first(a);
    const ReadFileHandle second(b);
    LARGE_INTEGER sizeA = {}, sizeB = {};
    if (first.Handle == INVALID_HANDLE_VALUE || second.Handle == INVALID_HANDLE_VALUE ||
        !GetFileSizeEx(first.Handle, &sizeA) || !GetFileSizeEx(second.Handle, &sizeB) ||
        sizeA.QuadPart != sizeB.QuadPart)
        return false;
    std::array<char, 65536> bufferA;
    std::array<char, 65536> bufferB;
    for (;;) {
        DWORD readA = 0, readB = 0;
        if (!ReadFile(first.Handle, bufferA.data(), bufferA.size(), &readA, nullptr) ||
            !ReadFile(second.Handle, bufferB.data(), readA, &readB, nullptr) || readA != readB)
            return false;
        if (readA == 0) return true;
        if (!std::equal(bufferA.begin(), bufferA.begin() + readA, bufferB.begin())) return false;
    }
}

} // namespace

std::wstring DrawingsFolder() {
    PWSTR base = nullptr;
    const HRESULT found =
        SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &base);
    const std::wstring local = SUCCEEDED(found) ? base : L"";
    CoTaskMemFree(base);
    if (local.empty())
        throw DrawingsFolderError("Cannot find the folder for the user's local application data");
    std::wstring folder = local;
    for (const wchar_t* part : {L"\\Plimsek", L"\\drawings"}) {
        folder += part;
        if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            throw DrawingsFolderError("Cannot make the folder " + Utf8(folder) + ": " +
                                      SystemMessage(GetLastError()));
    }
    // Something else of that name, a file, is no folder to keep drawings in.
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw DrawingsFolderError("Cannot make the folder " + Utf8(folder) + ": " +
                                  SystemMessage(ERROR_DIRECTORY));
    return folder;
}

std::wstring NumberedName(const std::wstring& fileName, int number) {
    return WideOf(plimsek::NumberedName(Utf16Of(fileName), number));
}

std::wstring KeepConverted(const std::wstring& converted, const std::wstring& folder,
                           const std::wstring& fileName) {
    for (int number = 1; number <= MostNumbers; ++number) {
        const std::wstring candidate = folder + L'\\' + NumberedName(fileName, number);
        // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is
        // taken: no other drawing, made meanwhile or not, is ever replaced.
        if (MoveFileExW(converted.c_str(), candidate.c_str(), 0)) return candidate;
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS)
            throw DrawingsFolderError("Cannot keep the converted drawing as " + Utf8(candidate) +
                                      ": " + SystemMessage(error));
        if (SameContents(converted, candidate)) {
            DeleteFileW(converted.c_str());
            return candidate;
        }
    }
    throw DrawingsFolderError("Too many drawings named " + Utf8(fileName) + " in " + Utf8(folder));
}

} // namespace plimsek
