// The information dialog as the Windows program shows it, for the tests under
// wine: over a stand-in for the main window (black, full screen, the pointer
// hidden, a timer ticking), with the real dialog, chooser and shell. The test
// drives it from outside with real key presses and clicks, and asks it what it
// sees: one line on stdin for each request, one line on stdout for each answer.
//
//   show             prepare the dialog as the key handler does and show it;
//                    "shown" once its loop runs, "closed {...}" when it returns
//   layout           "layout {...}": every component's place, font and text
//   focus            "focus NAME": the control with the keyboard focus
//   state            "state {...}": the shared values, the windows, the pointer
//   dpi N LEFT TOP   tell the dialog its screen now has N dots per inch, the
//                    system suggesting a place at (LEFT, TOP), as Windows does
//                    when the dialog moves to another monitor; "dpi" once done
//   drawing TEXT     DrawingFileName := TEXT (UTF-8)
//   help TEXT        HelpFileName := TEXT
//   reset            QuitRequested and ReloadRequested false again
//   exit             end the session
// A failure in a click handler is told as "error MESSAGE".

#include "About.h"
#include "Pointer.h"
#include "SharedValues.h"

#include <windows.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace plimsek;

namespace {

// Runs a modal dialog on the main thread while a second thread reads requests from stdin, so
// questions can be answered while the dialog is open. The reader posts each line as a heap string
// to the main window. MainProc takes it over there, and Answer acts on the form or describes it in
// one JSON-like line on stdout. Form, windows and counters are used on the main thread, the reader
// needing just the window handle, so there are no locks. The window and FormA must therefore exist
// before the reader starts.
constexpr UINT Request = WM_APP;
constexpr UINT TellShown = WM_APP + 1;
const wchar_t* const Title = L"Хранитель экрана <Quillory>";

HWND MainWindow = nullptr;
int Ticks = 0;
// True while a "show" request is still inside ShowModal. Further requests are handled nested
// within that call, so a second "show" can arrive before the first has returned.
bool Showing = false;

// The first call measures, the second fills. The length is passed explicitly, so no terminating
// zero is counted in the result. Empty text makes both calls return 0 and yields an empty string.
std::string Utf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr,
                        nullptr);
    return out;
}

// Copies unit by unit from wstring to u16string, which loses nothing because wchar_t is 16 bits on
// Windows. A surrogate pair stays two units.
std::u16string Utf16(const std::string& text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(size, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size);
    return std::u16string(out.begin(), out.end());
}

// Makes a JSON string: a"b becomes "a\"b". Control characters are dropped rather than escaped, so
// a line break in a caption cannot split an answer over two lines.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        // Without the cast, a signed char would make UTF-8 bytes from 0x80 up negative, and
        // Cyrillic text would be dropped as control characters.
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
    return out + "\"";
}

std::string Quoted(const std::u16string& text) {
    return Quoted(Utf8(std::wstring(text.begin(), text.end())));
}

std::string TextOf(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(length, L'\0');
    // The count includes the terminating zero, which lands on the string's own terminator. If the
    // reported length was larger than the text, the zeros left at the end are dropped by Quoted.
    GetWindowTextW(window, text.data(), length + 1);
    return Quoted(Utf8(text));
}

void Tell(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    // A piped stdout is buffered in blocks, so without the flush the driving test would wait for
    // an answer still held here.
    std::fflush(stdout);
}

// Gives left, top, width and height, not the right and bottom edges: {10, 20, 110, 50} becomes
// [10, 20, 100, 30].
std::string Box(RECT r) {
    return "[" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
           std::to_string(r.right - r.left) + ", " + std::to_string(r.bottom - r.top) + "]";
}

std::string FontOf(HFONT font) {
    LOGFONTW f{};
    if (font == nullptr || GetObjectW(font, sizeof f, &f) == 0) return "null";
    return "[" + Quoted(Utf8(f.lfFaceName)) + ", " + std::to_string(f.lfHeight) + ", " +
           std::to_string(f.lfWeight) + ", " + std::to_string(int(f.lfUnderline)) + ", " +
           std::to_string(int(f.lfCharSet)) + "]";
}

// A control that was given no font answers WM_GETFONT with null, which is reported as "null".
std::string FontOf(HWND window) {
    return FontOf(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
}

// The one table of names for controls: Layout uses them as keys and FocusName as answers, so a
// control missing here is absent from the layout and has its focus told as "other".
std::vector<std::pair<const char*, HWND>> Components(const TFormA& form) {
    return {{"Label1", form.Label1},   {"Label2", form.Label2},
            {"Button1", form.Button1}, {"LabelTitle", form.LabelTitle},
            {"Label5", form.Label5},   {"ProgramIcon", form.ProgramIcon},
            {"Bevel1", form.Bevel1},   {"Button2", form.Button2},
            {"Button3", form.Button3}, {"ButtonPlimsek", form.ButtonPlimsek}};
}

std::string Layout(const TFormA& form) {
    std::string out = "{";
    for (const auto& [name, control] : Components(form)) {
        RECT r{};
        GetWindowRect(control, &r);
        // Treats the rectangle as two points and moves both from screen to the dialog's client
        // coordinates, so component boxes do not depend on where the dialog stands.
        MapWindowPoints(nullptr, form.Handle, reinterpret_cast<POINT*>(&r), 2);
        // Each entry ends with a comma, which stays valid because the "dialog" entry follows the
        // last one.
        out += Quoted(std::string(name)) + ": {\"box\": " + Box(r) +
               ", \"visible\": " + (IsWindowVisible(control) ? "true" : "false") +
               ", \"font\": " + FontOf(control) + ", \"text\": " + TextOf(control) + "}, ";
    }
    RECT outer{};
    GetWindowRect(form.Handle, &outer);
    RECT client{};
    GetClientRect(form.Handle, &client);
    // GetClientRect starts at (0, 0). Mapping it to the screen makes it comparable with the outer
    // rectangle, which the border and close box sums below rely on.
    MapWindowPoints(form.Handle, nullptr, reinterpret_cast<POINT*>(&client), 2);
    const LONG style = GetWindowLongW(form.Handle, GWL_STYLE);
    const bool icon = SendMessageW(form.Handle, WM_GETICON, ICON_SMALL2, 0) != 0;
    // The close box: the last button of the caption bar, which ends where the client begins.
    const int border = client.left - outer.left;
    // In screen coordinates, ready for a click. With outer left 100, top 100, right 500, a client
    // starting at (103, 126) and a button width of 18, the border is 3, x is 500 - 3 - 9 = 488 and
    // y is (100 + 3 + 126) / 2 = 114.
    const POINT closeBox{outer.right - border - GetSystemMetrics(SM_CXSIZE) / 2,
                         (outer.top + border + client.top) / 2};
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    const auto color = [](int which) {
        const COLORREF c = GetSysColor(which);
        return "[" + std::to_string(GetRValue(c)) + ", " + std::to_string(GetGValue(c)) + ", " +
               std::to_string(GetBValue(c)) + "]";
    };
    // Both boxes here are in screen coordinates, unlike the component boxes above.
    out += "\"dialog\": {\"outer\": " + Box(outer) + ", \"client\": " + Box(client) +
           ", \"font\": " + FontOf(form.Font()) + ", \"caption\": " + TextOf(form.Handle) +
           ", \"line\": " + std::to_string(form.LineHeight()) +
           ", \"sizable\": " + ((style & WS_THICKFRAME) ? "true" : "false") +
           ", \"closebox\": " + ((style & WS_SYSMENU) ? "true" : "false") +
           ", \"icon\": " + (icon ? "true" : "false") +
           ", \"owner\": " + (GetWindow(form.Handle, GW_OWNER) == MainWindow ? "true" : "false") +
           ", \"closeBox\": [" + std::to_string(closeBox.x) + ", " + std::to_string(closeBox.y) +
           "]" + ", \"colors\": {\"face\": " + color(COLOR_BTNFACE) +
           ", \"shadow\": " + color(COLOR_BTNSHADOW) +
           ", \"highlight\": " + color(COLOR_BTNHIGHLIGHT) +
           ", \"text\": " + color(COLOR_WINDOWTEXT) + "}, \"dpi\": " + std::to_string(dpi) + "}}";
    return out;
}

// GetFocus knows only the calling thread's focus, which suffices because requests are answered on
// the thread that created the form. "other" covers a focused window outside the table, such as the
// dialog itself.
std::string FocusName(const TFormA& form) {
    const HWND focused = GetFocus();
    for (const auto& [name, control] : Components(form))
        if (focused == control) return name;
    return focused == nullptr ? "none" : "other";
}

struct ChooserSearch {
    HWND owner;
    HWND found = nullptr;
};

BOOL CALLBACK OwnedVisible(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<ChooserSearch*>(context);
    if (GetWindow(window, GW_OWNER) == search->owner && IsWindowVisible(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The system's file-open chooser over the dialog, when it is open.
HWND FindChooser(const TFormA& form) {
    ChooserSearch search{form.Handle};
    EnumThreadWindows(GetCurrentThreadId(), OwnedVisible, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

BOOL CALLBACK AppendControl(HWND child, LPARAM context) {
    auto& out = *reinterpret_cast<std::string*>(context);
    wchar_t kind[64] = {};
    GetClassNameW(child, kind, 64);
    out += "[" + std::to_string(GetDlgCtrlID(child)) + ", " + Quoted(Utf8(kind)) + ", " +
           TextOf(child) + ", " + (IsWindowVisible(child) ? "true" : "false") + "], ";
    return TRUE;
}

std::string Chooser(const TFormA& form) {
    const HWND chooser = FindChooser(form);
    if (chooser == nullptr) return "null";
    std::string out = "{\"title\": " + TextOf(chooser) + ", \"controls\": [";
    EnumChildWindows(chooser, AppendControl, reinterpret_cast<LPARAM>(&out));
    const LONG style = GetWindowLongW(chooser, GWL_STYLE);
    return out + "[]], \"sizable\": " + ((style & WS_THICKFRAME) ? "true" : "false") + "}";
}

std::string State(const TFormA& form) {
    CURSORINFO pointer{};
    pointer.cbSize = sizeof pointer;
    GetCursorInfo(&pointer);
    // The pointer counts as visible only with a cursor image too, since SetCursor with null hides
    // it while CURSOR_SHOWING stays set.
    return std::string("{\"quit\": ") + (QuitRequested ? "true" : "false") +
           ", \"reload\": " + (ReloadRequested ? "true" : "false") +
           ", \"drawing\": " + Quoted(DrawingFileName) +
           ", \"shown\": " + (IsWindowVisible(form.Handle) ? "true" : "false") +
           ", \"dialogEnabled\": " + (IsWindowEnabled(form.Handle) ? "true" : "false") +
           ", \"mainEnabled\": " + (IsWindowEnabled(MainWindow) ? "true" : "false") +
           ", \"pointer\": " +
           ((pointer.flags & CURSOR_SHOWING) && pointer.hCursor != nullptr ? "true" : "false") +
           ", \"ticks\": " + std::to_string(Ticks) + "}";
}

void Answer(TFormA& form, const std::string& line) {
    const std::string word = line.substr(0, line.find(' '));
    const std::string rest = line.size() > word.size() ? line.substr(word.size() + 1) : "";
    if (word == "show") {
        if (Showing) return Tell("error already shown");
        Showing = true;
        // As the main window's key handler prepares each showing.
        form.ShowPlimsekButton();
        form.SetTitle(Title);
        PostMessageW(MainWindow, TellShown, 0, 0);
        form.ShowModal(MainWindow);
        Showing = false;
        Tell("closed " + State(form));
    } else if (word == "layout") {
        Tell("layout " + Layout(form));
    } else if (word == "chooser") {
        Tell("chooser " + Chooser(form));
    } else if (word == "focus") {
        Tell("focus " + FocusName(form));
    } else if (word == "state") {
        Tell("state " + State(form));
    } else if (word == "dpi") {
        int dpi = 0, left = 0, top = 0;
        if (std::sscanf(rest.c_str(), "%d %d %d", &dpi, &left, &top) != 3)
            return Tell("error dpi N LEFT TOP");
        // A size of its own, which the dialog does not take: its size follows its buttons.
        RECT suggested{left, top, left + 300, top + 200};
        SendMessageW(form.Handle, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&suggested));
        Tell("dpi");
    } else if (word == "drawing") {
        DrawingFileName = Utf16(rest);
        Tell("drawing");
    } else if (word == "help") {
        HelpFileName = Utf16(rest);
        Tell("help");
    } else if (word == "reset") {
        QuitRequested = false;
        ReloadRequested = false;
        Tell("reset");
    } else if (word == "exit") {
        DestroyWindow(MainWindow);
    } else {
        Tell("error unknown request " + line);
    }
}

LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case Request: {
        const auto* line = reinterpret_cast<std::string*>(l);
        const std::string request = *line;
        // This side owns the string. It is copied and freed before Answer, which for "show" does
        // not return until the dialog closes.
        delete line;
        if (FormA != nullptr) Answer(*FormA, request);
        return 0;
    }
    case TellShown:
        Tell("shown");
        return 0;
    case WM_TIMER:
        // Counts on while the dialog is open if its loop still dispatches the main window's timer,
        // which lets a test see that the main window keeps running.
        ++Ticks;
        return 0;
    case WM_SETCURSOR:
        SetCursor(ApplicationPointer());
        // TRUE ends the handling here; DefWindowProcW would put back the class's arrow.
        return TRUE;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, w, l);
    }
}

} // namespace

int main() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW kind{};
    kind.lpfnWndProc = MainProc;
    kind.hInstance = instance;
    kind.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    kind.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    kind.lpszClassName = L"PlimsekTestMain";
    RegisterClassW(&kind);
    MainWindow = CreateWindowExW(0, kind.lpszClassName, L"Tandrel", WS_POPUP | WS_VISIBLE, 0, 0,
                                 GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                                 nullptr, nullptr, instance, nullptr);
    HideApplicationPointer(); // as the main window does
    SetTimer(MainWindow, 1, 50, nullptr);

    TFormA form;
    FormA = &form;
    // Reports a failing handler and returns normally, so the exception does not unwind through the
    // window procedure and the session can go on.
    form.HandlerGuard = [](const std::function<void()>& handler) {
        try {
            handler();
        } catch (const std::exception& error) {
            Tell(std::string("error ") + error.what());
        }
    };

    // Reading blocks, so it needs its own thread. Lines go to a window rather than to the thread
    // because a modal loop dispatches window messages to MainProc, while thread messages have no
    // window to be dispatched to. The thread is detached since it may still be waiting for input
    // when main returns.
    std::thread([] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            PostMessageW(MainWindow, Request, 0, reinterpret_cast<LPARAM>(new std::string(line)));
        }
        // End of input acts as "exit", so the session does not outlive a test that closed the
        // pipe.
        PostMessageW(MainWindow, Request, 0, reinterpret_cast<LPARAM>(new std::string("exit")));
    }).detach();
    Tell("ready");

    MSG message{};
    // Stops on 0, the quit message, and on -1, an error.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // Cleared while the form still exists, so the global does not point to it once it is
    // destroyed.
    FormA = nullptr;
    return 0;
}
