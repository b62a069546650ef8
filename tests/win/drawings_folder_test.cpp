// Where plimsek-show.exe keeps converted drawings, on wine's real disk: the
// numbered names, and a drawing moved in without ever replacing another one of
// the same name, each row a folder as it was and the name the drawing is kept
// under. Run under wine by the Windows check; prints each row that fails and
// exits 1.

#include "DrawingsFolder.h"
#include "Text.h"

#include <windows.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace plimsek;

namespace {

// One call of NumberedName: the name and number it gets, and the name it must give back, compared
// exactly, capitals included.
struct NameRow {
    const wchar_t* name;
    int number;
    const wchar_t* wanted;
};

const NameRow Names[] = {
    {L"part.dxf", 1, L"part.dxf"},
    {L"part.dxf", 2, L"part (2).dxf"},
    {L"PART.DXF", 3, L"PART (3).DXF"},
    {L"Part.Dxf", 2, L"Part (2).Dxf"},
    {L"part", 1, L"part.dxf"},
    {L"part", 2, L"part (2).dxf"},
    {L"part.txt", 1, L"part.txt.dxf"},
    {L"v1.2.dxf", 12, L"v1.2 (12).dxf"},
    {L"50%2 off%1.dxf", 2, L"50%2 off%1 (2).dxf"},
    {L"Деталь 1.dxf", 2, L"Деталь 1 (2).dxf"},
};

// What a folder holds: a file's content, or Folder for a folder.
using Entries = std::map<std::wstring, std::string>;
// Make turns this content into a directory and Read reports a directory as it, so no file in a row
// may hold this very text.
const std::string Folder = "<folder>";

struct KeepRow {
    const char* what;
    Entries before;
    const wchar_t* name;
    const wchar_t* kept;
};

// The drawing moved in always holds "converted". "Converted" therefore has its size but not its
// bytes, and "converted and more" only begins like it: a comparison by size or by the opening
// bytes alone would fail one of these rows.
const std::vector<KeepRow> Keeps = {
    {"empty folder", {}, L"part.dxf", L"part.dxf"},
    {"name without extension", {}, L"part", L"part.dxf"},
    {"same drawing again", {{L"part.dxf", "converted"}}, L"part.dxf", L"part.dxf"},
    {"another drawing of that name", {{L"part.dxf", "other one"}}, L"part.dxf", L"part (2).dxf"},
    {"same size, other bytes", {{L"part.dxf", "Converted"}}, L"part.dxf", L"part (2).dxf"},
    {"longer, same start", {{L"part.dxf", "converted and more"}}, L"part.dxf", L"part (2).dxf"},
    {"the name in other capitals", {{L"PART.DXF", "other one"}}, L"part.dxf", L"part (2).dxf"},
    {"first free number",
     {{L"part.dxf", "a"}, {L"part (2).dxf", "b"}, {L"part (3).dxf", "c"}},
     L"part.dxf",
     L"part (4).dxf"},
    {"same drawing under a number",
     {{L"part.dxf", "a"}, {L"part (2).dxf", "converted"}},
     L"part.dxf",
     L"part (2).dxf"},
    {"a folder of that name", {{L"part.dxf", Folder}}, L"part.dxf", L"part (2).dxf"},
    {"other drawings stay apart", {{L"plate.dxf", "converted"}}, L"part.dxf", L"part.dxf"},
};

// CREATE_NEW refuses a name already taken, so a row cannot quietly overwrite its own entries.
bool Make(const std::wstring& path, const std::string& content) {
    if (content == Folder) return CreateDirectoryW(path.c_str(), nullptr);
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool done =
        WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
        written == content.size();
    CloseHandle(file);
    return done;
}

// Gives the folder back in the form Make takes it, so that the two maps compare directly. A folder
// that cannot be searched reads as empty, and a file that cannot be opened as one without content.
Entries Read(const std::wstring& folder) {
    Entries found;
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return found;
    do {
        const std::wstring name = entry.cFileName;
        // The listing includes these two itself; kept, they would count as folders that no row
        // expects.
        if (name == L"." || name == L"..") continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            found[name] = Folder;
            continue;
        }
        std::string content(entry.nFileSizeLow, '\0');
        const HANDLE file = CreateFileW((folder + L'\\' + name).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        DWORD read = 0;
        if (file != INVALID_HANDLE_VALUE) {
            ReadFile(file, content.data(), static_cast<DWORD>(content.size()), &read, nullptr);
            CloseHandle(file);
        }
        found[name] = content.substr(0, read);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return found;
}

// A folder of its own for each row, under the temporary folder.
std::wstring NewFolder(int row) {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, temp);
    // The temporary path already ends in a backslash. The process id keeps runs at the same time
    // apart, the row number the rows of one run.
    const std::wstring folder = std::wstring(temp) + L"plimsek-keep-" +
                                std::to_wstring(GetCurrentProcessId()) + L"-" +
                                std::to_wstring(row);
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

} // namespace

int main() {
    int failed = 0;
    for (const NameRow& row : Names) {
        const std::wstring got = NumberedName(row.name, row.number);
        if (got == row.wanted) continue;
        ++failed;
        std::printf("NumberedName(%s, %d) is %s, not %s\n", Utf8FromWide(row.name).c_str(),
                    row.number, Utf8FromWide(got).c_str(), Utf8FromWide(row.wanted).c_str());
    }
    int number = 0;
    for (const KeepRow& row : Keeps) {
        const std::wstring folder = NewFolder(++number);
        bool made = true;
        // Make comes before made, so the remaining entries are still created after one has failed.
        for (const auto& [name, content] : row.before)
            made = Make(folder + L'\\' + name, content) && made;
        // It starts inside the folder it is kept in, so a converted file left behind shows up in
        // Read as an extra entry.
        const std::wstring converted = folder + L"\\cnv1.tmp.dxf";
        made = Make(converted, "converted") && made;
        std::wstring got;
        // The error text can never equal a path in the folder, so the row fails with the message
        // in its line and the later rows still run.
        try {
            got = KeepConverted(converted, folder, row.name);
        } catch (const DrawingsFolderError& error) {
            got = L"error: " + WideFromUtf8(error.what());
        }
        // Everything that was there is there unchanged; the converted file
        // has gone into its name, or away where the same drawing was there.
        Entries expected = row.before;
        // Adds an entry for a new drawing, but leaves the map as it was where the same drawing was
        // there: "another drawing of that name" ends with two entries, "same drawing again" with
        // one.
        expected[row.kept] = "converted";
        const Entries after = Read(folder);
        if (made && got == folder + L'\\' + row.kept && after == expected) continue;
        ++failed;
        std::printf("%s: kept as %s, the folder holding %zu entries, not %zu%s\n", row.what,
                    Utf8FromWide(got).c_str(), after.size(), expected.size(),
                    made ? "" : " (the folder was not made)");
    }
    // A folder that is not there: the message names the name it tried.
    const std::wstring gone = NewFolder(++number) + L"\\gone";
    // Only the parent folder was created, so the move has neither source nor target, and returning
    // without an error counts as a failure.
    try {
        KeepConverted(gone + L"\\cnv1.tmp.dxf", gone, L"part.dxf");
        ++failed;
        std::printf("a folder gone: kept\n");
    } catch (const DrawingsFolderError& error) {
        const std::string wanted =
            "Cannot keep the converted drawing as " + Utf8FromWide(gone) + "\\part.dxf: ";
        // Searching from position 0 backwards tests only the start of the message; what follows
        // the colon is left open.
        if (std::string(error.what()).rfind(wanted, 0) != 0) {
            ++failed;
            std::printf("a folder gone: %s\n", error.what());
        }
    }
    // The last 1 is the missing folder, tested outside both tables: 10 names, 11 folders and it
    // make 22 rows.
    std::printf("%d of %zu rows failed\n", failed, std::size(Names) + Keeps.size() + 1);
    return failed == 0 ? 0 : 1;
}
