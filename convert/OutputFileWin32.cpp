#include "OutputFile.h"

#include "ConvertError.h"
#include "PathText.h"

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <string>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace plimsek::convert {

namespace {

// The system's own words for an error, as one line without its full stop.
std::string Reason(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring reason(text ? text : L"", length);
    LocalFree(text);
    while (!reason.empty() && (std::iswspace(reason.back()) || reason.back() == L'.'))
        reason.pop_back();
    if (reason.empty()) return "system error " + std::to_string(error);
    const int size = WideCharToMultiByte(CP_UTF8, 0, reason.data(), static_cast<int>(reason.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, reason.data(), static_cast<int>(reason.size()), utf8.data(),
                        size, nullptr, nullptr);
    return utf8;
}

[[noreturn]] void Fail(const std::filesystem::path& out, const std::string& reason) {
    throw ConvertError("cannot write " + PathText(out) + ": " + reason);
}

[[noreturn]] void Fail(const std::filesystem::path& out, DWORD error) {
    Fail(out, Reason(error));
}

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (valid()) CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    bool close() {
        const bool closed = CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }
    void reset(HANDLE handle) {
        if (valid()) CloseHandle(handle_);
        handle_ = handle;
    }

private:
    HANDLE handle_;
};

// Opened only to ask what it is, through every link and junction; a folder
// opens too, and nobody who has the file open is in the way.
HANDLE OpenToLookAt(const std::filesystem::path& name) {
    return CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// A symbolic link or a junction itself, not what it leads to.
bool IsLink(const std::filesystem::path& name) {
    const DWORD attributes = GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The file a handle is open on, by the name the system keeps for it, which a
// link or junction on the way no longer hides.
std::filesystem::path FinalName(HANDLE file) {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return {};
        if (length < name.size()) {
            name.resize(length);
            return name;
        }
        name.resize(length); // too short: the length asked for counts the terminating zero
    }
}

// All of `text` to `file`; the system's error, or 0.
DWORD WriteAll(HANDLE file, std::string_view text) {
    for (std::size_t done = 0; done < text.size();) {
        const std::size_t left = text.size() - done;
        const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!WriteFile(file, text.data() + done, chunk, &written, nullptr)) return GetLastError();
        if (written == 0) return ERROR_WRITE_FAULT;
        done += written;
    }
    return 0;
}

// A device (NUL, CON, a pipe) cannot be replaced, only written to.
void WriteInPlace(const std::filesystem::path& out, std::string_view text) {
    Handle file(CreateFileW(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr));
    if (!file.valid()) Fail(out, GetLastError());
    if (const DWORD error = WriteAll(file.get(), text)) Fail(out, error);
    if (!file.close()) Fail(out, GetLastError());
}

// The temporary file, hidden while it is written, deleted again unless it
// has become `out`.
class Temporary {
public:
    Temporary(const std::filesystem::path& out, const std::filesystem::path& named)
        : file_(INVALID_HANDLE_VALUE) {
        const std::filesystem::path folder = out.has_parent_path() ? out.parent_path() : ".";
        const std::wstring stem = L"." + out.filename().wstring() + L".";
        DWORD error = ERROR_FILE_EXISTS;
        for (unsigned attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
            wchar_t tag[32];
            std::swprintf(tag, 32, L"%lx%llx%x", GetCurrentProcessId(),
                          static_cast<unsigned long long>(GetTickCount64()), attempt);
            name_ = folder / (stem + tag);
            file_.reset(CreateFileW(name_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_HIDDEN, nullptr));
            error = file_.valid() ? 0 : GetLastError();
        }
        if (error != 0) Fail(named, error);
    }
    ~Temporary() {
        if (file_.valid()) file_.close();
        if (!kept_) DeleteFileW(name_.c_str());
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    HANDLE get() const { return file_.get(); }
    const std::filesystem::path& name() const { return name_; }
    bool close() { return file_.close(); }
    void keep() { kept_ = true; }

private:
    std::filesystem::path name_;
    Handle file_;
    bool kept_ = false;
};

// The attributes a replaced file keeps; read-only is not among them, as a
// read-only file is not replaced.
constexpr DWORD KeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

} // namespace

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    Handle fa(OpenToLookAt(a));
    Handle fb(OpenToLookAt(b));
    BY_HANDLE_FILE_INFORMATION ia;
    BY_HANDLE_FILE_INFORMATION ib;
    return fa.valid() && fb.valid() && GetFileInformationByHandle(fa.get(), &ia) &&
           GetFileInformationByHandle(fb.get(), &ib) &&
           ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

void WriteWhole(const std::filesystem::path& named, const std::filesystem::path& in,
                std::string_view text) {
    if (SameFile(named, in))
        throw ConvertError(PathText(named) +
                           " is the drawing being converted: write to another file");
    std::filesystem::path out = named;
    // Changed, so due for a backup, as a file written in place would be; a
    // replaced file keeps its other attributes. Its security is the folder's,
    // as for any new file there.
    DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
    {
        Handle existing(OpenToLookAt(named));
        if (existing.valid()) {
            if (GetFileType(existing.get()) != FILE_TYPE_DISK) {
                existing.close();
                return WriteInPlace(named, text);
            }
            BY_HANDLE_FILE_INFORMATION info;
            if (GetFileInformationByHandle(existing.get(), &info)) {
                if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    Fail(named, "it is a folder"); // Windows has no words of its own for it
                attributes |= info.dwFileAttributes & KeptAttributes;
            }
            if (std::filesystem::path final = FinalName(existing.get()); !final.empty())
                out = std::move(final);
        } else if (const DWORD error = GetLastError(); IsLink(named)) {
            // A link that leads nowhere: replacing it would put a file in
            // the link's place, not where it leads.
            Fail(named, error);
        }
    }

    Temporary temporary(out, named);
    if (const DWORD error = WriteAll(temporary.get(), text)) Fail(named, error);
    if (!FlushFileBuffers(temporary.get())) Fail(named, GetLastError());
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = attributes;
    if (!SetFileInformationByHandle(temporary.get(), FileBasicInfo, &basic, sizeof basic))
        Fail(named, GetLastError());
    if (!temporary.close()) Fail(named, GetLastError());
    if (!MoveFileExW(temporary.name().c_str(), out.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        Fail(named, GetLastError());
    temporary.keep();
}

} // namespace plimsek::convert
