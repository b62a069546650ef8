#include "RunningProgram.h"

#include "MainWindowClass.h"

#include <windows.h>

namespace plimsek {

namespace {

// A process handle, closed when it goes.
class Process {
public:
    explicit Process(DWORD id) : Handle(OpenProcess(SYNCHRONIZE, FALSE, id)) {}
    ~Process() {
        if (Handle != nullptr) CloseHandle(Handle);
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    HANDLE Handle;
};

std::string NotEnded(unsigned long milliseconds) {
    return "Plimsek is already running and did not end within " +
           std::to_string(milliseconds / 1000) + " seconds; the drawing was not changed";
}

// The session's own: Explorer's helpers all run in the user's session.
constexpr wchar_t TurnName[] = L"Local\\Velmar.Plimsek.Showing";

} // namespace

ShowingTurn::ShowingTurn(unsigned long milliseconds)
    : Mutex(CreateMutexW(nullptr, FALSE, TurnName)) {
    if (Mutex == nullptr) return; // no turns to take: as before, alone
    // A helper that ended while holding it gave its turn up all the same.
    const DWORD waited = WaitForSingleObject(Mutex, milliseconds);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return;
    CloseHandle(Mutex);
    Mutex = nullptr;
    throw RunningProgramError("Another drawing is still being opened in Plimsek; the drawing "
                              "was not changed");
}

ShowingTurn::~ShowingTurn() {
    if (Mutex == nullptr) return;
    ReleaseMutex(Mutex);
    CloseHandle(Mutex);
}

void EndRunningProgram(unsigned long milliseconds) {
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    while (const HWND window = FindWindowW(MainWindowClass, nullptr)) {
        DWORD id = 0;
        GetWindowThreadProcessId(window, &id);
        const Process process(id);
        PostMessageW(window, WM_CLOSE, 0, 0);
        const ULONGLONG now = GetTickCount64();
        const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
        if (process.Handle != nullptr) {
            if (WaitForSingleObject(process.Handle, left) != WAIT_OBJECT_0)
                throw RunningProgramError(NotEnded(milliseconds));
            continue;
        }
        // A process that cannot be waited on: its window going is all there is to see.
        while (IsWindow(window)) {
            if (GetTickCount64() >= deadline) throw RunningProgramError(NotEnded(milliseconds));
            Sleep(20);
        }
    }
}

} // namespace plimsek
