#include "About.h"

#include "DialogDesign.h"
#include "DisabledWindows.h"
#include "DrawingChooser.h"
#include "ErrorBox.h"
#include "Pointer.h"
#include "SharedValues.h"
#include "Text.h"

#include <shellapi.h>

#include <array>
#include <optional>
#include <stdexcept>

namespace plimsek {

TFormA* FormA = nullptr;

namespace {

using Design = DialogDesign;

const wchar_t* const PictureResource = L"ProgramIcon";

constexpr COLORREF LinkBlue = RGB(Design::LinkRed, Design::LinkGreen, Design::LinkBlue);

// Control identifiers; IDOK and IDCANCEL (1, 2) are left to the dialog manager,
// which sends them for Enter and Escape when no button takes the key.
enum : int {
    IdButton1 = 101,
    IdButton2,
    IdButton3,
    IdButtonPlimsek,
    IdLabel1,
    IdLabel2,
    IdLabelTitle,
    IdLabel5,
    IdProgramIcon,
    IdBevel1,
};

HFONT MakeFont(DesignFace face, int characterHeight, bool bold, bool underline) {
    // The Arial texts hold Cyrillic ("Закрыть"), which the charset asks for.
    const bool arial = face == DesignFace::Arial;
    // A negative height asks for the character height, leading left out.
    return CreateFontW(-characterHeight, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, underline,
                       FALSE, arial ? RUSSIAN_CHARSET : DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       arial ? L"Arial" : L"MS Sans Serif");
}

HFONT MakeFont(const DesignFont& font, int lineHeight) {
    return MakeFont(font.face, ScaleDesignLength(font.pixels, lineHeight), font.bold,
                    font.underline);
}

// The height of a line of text in `font`, as the screen draws it.
int LineHeightOf(HFONT font) {
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, font);
    SIZE size{};
    GetTextExtentPoint32W(screen, L"0", 1, &size);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    return size.cy;
}

int ScreenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

// The size a label's text takes from its top-left corner in its own font,
// wrapping within `wrapWidth` when it is given.
SIZE TextSize(HWND label, std::optional<int> wrapWidth) {
    const int length = GetWindowTextLengthW(label);
    std::wstring text(length, L'\0');
    GetWindowTextW(label, text.data(), length + 1);
    HDC dc = GetDC(label);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    RECT area{0, 0, wrapWidth.value_or(0), 0};
    const UINT layout = wrapWidth ? DT_WORDBREAK : DT_SINGLELINE;
    DrawTextW(dc, text.c_str(), length, &area, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | layout);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    return {area.right - area.left, area.bottom - area.top};
}

// Windows 10 rescales a dialog's controls and fonts itself when its density
// changes; this one lays itself out by its own rule instead. Older systems
// (and wine) have no such scaling and no call to turn it off.
void KeepDialogManagerFromRescaling(HWND dialog) {
    using SetBehavior =
        BOOL(WINAPI*)(HWND, DIALOG_DPI_CHANGE_BEHAVIORS, DIALOG_DPI_CHANGE_BEHAVIORS);
    const auto set = reinterpret_cast<SetBehavior>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetDialogDpiChangeBehavior")));
    if (set != nullptr) set(dialog, DDC_DISABLE_ALL, DDC_DISABLE_ALL);
}

std::wstring ReasonForShellResult(INT_PTR result) {
    switch (result) {
    case 0:
    case SE_ERR_OOM:
        return L"out of memory";
    case SE_ERR_FNF:
    case SE_ERR_PNF:
        return L"no such file";
    case SE_ERR_ACCESSDENIED:
        return L"access denied";
    case SE_ERR_NOASSOC:
    case SE_ERR_ASSOCINCOMPLETE:
        return L"no program is set to open it";
    case ERROR_BAD_FORMAT:
    case SE_ERR_DLLNOTFOUND:
        return L"the program set to open it cannot run";
    case SE_ERR_SHARE:
        return L"it is in use";
    default:
        return L"the program set to open it did not answer";
    }
}

// Asks the shell to open a document or an address, as the desktop's own
// choice of program would; what it cannot open is told, as on every desktop
// Plimsek runs on, rather than nothing happening at a click.
void OpenThroughShell(HWND owner, const std::wstring& target) {
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(owner, L"open", target.c_str(), nullptr, nullptr, SW_SHOW));
    // ShellExecute tells a failure by a result of 32 or less.
    if (result <= 32)
        throw std::runtime_error(
            Utf8FromWide(target + L" could not be opened: " + ReasonForShellResult(result)));
}

} // namespace

TFormA::TFormA() {
    // The frame only: a caption bar with a close box and no icon, not resizable.
    // The components are made in pixels below, which a template cannot give.
    struct {
        DLGTEMPLATE head;
        WORD menu, windowClass, title;
    } frame{{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 0, 0, 0, 0}, 0, 0, 0};
    Handle = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), &frame.head, nullptr, DialogProc,
                                        reinterpret_cast<LPARAM>(this));
    if (Handle == nullptr) throw std::runtime_error("Cannot create the information dialog");
    KeepDialogManagerFromRescaling(Handle);

    BuildComponents();
    ScaleTo(ScreenDpi());
    FormCreate();
    FitLabels();
}

TFormA::~TFormA() {
    if (Handle != nullptr) DestroyWindow(Handle);
    for (HFONT font : {dialogFont_, boldFont_, mailFont_, titleFont_, webFont_})
        if (font != nullptr) DeleteObject(font);
    if (picture_ != nullptr) DeleteObject(picture_);
}

void TFormA::BuildComponents() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    // Placed, sized and given their fonts by ScaleTo.
    const auto make = [&](const wchar_t* kind, const DesignControl& control, DWORD style, int id) {
        return CreateWindowExW(
            0, kind, WideOf(control.text).c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
            Handle, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    };

    // Windows takes the tab order from the order the controls are made in, and
    // moves the arrow keys within a group of them: the four buttons come first,
    // as one group, in tab order. No control overlaps another, so nothing else
    // depends on the order.
    const DWORD button = BS_PUSHBUTTON | WS_TABSTOP;
    Button1 = make(L"BUTTON", Design::Button1, button | WS_GROUP, IdButton1);
    Button2 = make(L"BUTTON", Design::Button2, button, IdButton2);
    Button3 = make(L"BUTTON", Design::Button3, button, IdButton3);
    ButtonPlimsek = make(L"BUTTON", Design::ButtonPlimsek, button, IdButtonPlimsek);
    // Shown by the key handler before each showing.
    ShowWindow(ButtonPlimsek, SW_HIDE);

    const DWORD label = SS_NOPREFIX; // no access keys
    Label1 = make(L"STATIC", Design::Label1, label | SS_LEFT | WS_GROUP, IdLabel1);
    Label2 = make(L"STATIC", Design::Label2, label | SS_LEFT | SS_NOTIFY, IdLabel2);
    LabelTitle = make(L"STATIC", Design::LabelTitle, label | SS_CENTER, IdLabelTitle);
    Label5 = make(L"STATIC", Design::Label5, label | SS_LEFTNOWORDWRAP | SS_NOTIFY, IdLabel5);

    // The picture sizes itself to its bitmap, which it keeps on every screen.
    ProgramIcon = make(L"STATIC", Design::ProgramIcon, SS_BITMAP, IdProgramIcon);
    picture_ = static_cast<HBITMAP>(
        LoadImageW(instance, PictureResource, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    SendMessageW(ProgramIcon, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture_));

    Bevel1 = make(L"STATIC", Design::Bevel1, SS_OWNERDRAW, IdBevel1);
    lastFocused_ = Button1;
}

// The framework's scaling: the dialog's own font follows the screen's
// density, and when a line of it is not as high as designed, everything
// follows the line. The same at creation and when the dialog's screen
// changes its density.
void TFormA::ScaleTo(int dpi) {
    const std::array old{dialogFont_, boldFont_, mailFont_, titleFont_, webFont_};
    dialogFont_ = MakeFont(DesignFace::SansSerif,
                           MulDiv(Design::DialogFontPixels, dpi, Design::Dpi), true, false);
    lineHeight_ = LineHeightOf(dialogFont_);
    const auto scaled = [this](int length) { return ScaleDesignLength(length, lineHeight_); };

    // The buttons and the attribution line share one font.
    boldFont_ = MakeFont(Design::Button1.font, lineHeight_);
    mailFont_ = MakeFont(Design::Label2.font, lineHeight_);
    titleFont_ = MakeFont(Design::LabelTitle.font, lineHeight_);
    webFont_ = MakeFont(Design::Label5.font, lineHeight_);

    const auto place = [&](HWND control, const DesignControl& design, HFONT font, UINT keep = 0) {
        const DesignBox box = ScaleDesignBox(design.box, lineHeight_);
        SetWindowPos(control, nullptr, box.left, box.top, box.width, box.height,
                     SWP_NOZORDER | SWP_NOACTIVATE | keep);
        if (font != nullptr)
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    };
    place(Button1, Design::Button1, boldFont_);
    place(Button2, Design::Button2, boldFont_);
    place(Button3, Design::Button3, boldFont_);
    place(ButtonPlimsek, Design::ButtonPlimsek, boldFont_);
    place(Label1, Design::Label1, boldFont_);
    place(Label2, Design::Label2, mailFont_);
    place(LabelTitle, Design::LabelTitle, titleFont_);
    place(Label5, Design::Label5, webFont_);
    // The picture keeps its own size; only its place scales.
    place(ProgramIcon, Design::ProgramIcon, nullptr, SWP_NOSIZE);
    place(Bevel1, Design::Bevel1, nullptr);
    for (HFONT font : old)
        if (font != nullptr) DeleteObject(font);

    RECT client{0, 0, scaled(Design::Client.width), scaled(Design::Client.height)};
    AdjustWindowRectEx(&client, GetWindowLongW(Handle, GWL_STYLE), FALSE,
                       GetWindowLongW(Handle, GWL_EXSTYLE));
    SetWindowPos(Handle, nullptr, 0, 0, client.right - client.left, client.bottom - client.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Each label takes the size of its text from its top-left corner; the wrapping
// ones wrap within their designed width, and the title spans the whole width.
void TFormA::FitLabels() {
    const auto fit = [this](HWND label, std::optional<int> wrapWidth) {
        const SIZE size = TextSize(label, wrapWidth);
        SetWindowPos(label, nullptr, 0, 0, size.cx, size.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    };
    const auto designWidth = [this](const DesignControl& design) {
        return ScaleDesignBox(design.box, lineHeight_).width;
    };
    fit(Label1, designWidth(Design::Label1));
    fit(Label2, designWidth(Design::Label2));
    fit(Label5, std::nullopt);
    RECT client{};
    GetClientRect(Handle, &client);
    SetWindowPos(LabelTitle, nullptr, 0, 0, client.right, TextSize(LabelTitle, std::nullopt).cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void TFormA::FormCreate() {
    PlaceAt(Design::Left, Design::Top);
}

// At (left, top), its outer size reaching 30 pixels beyond Button1.
void TFormA::PlaceAt(int left, int top) {
    RECT ok{};
    GetWindowRect(Button1, &ok);
    MapWindowPoints(nullptr, Handle, reinterpret_cast<POINT*>(&ok), 2);
    SetWindowPos(Handle, nullptr, left, top, ok.right + Design::MarginBelowAndRight,
                 ok.bottom + Design::MarginBelowAndRight, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Moved to a screen of another density (or the screen's density changed):
// laid out again by the rule of its creation, where the system suggests.
void TFormA::FormDpiChanged(int dpi, const RECT& suggested) {
    ScaleTo(dpi);
    PlaceAt(suggested.left, suggested.top);
    FitLabels();
    InvalidateRect(Handle, nullptr, TRUE);
}

void TFormA::FormShow() {
    SetWindowTextW(Handle, L"");
}

void TFormA::SetTitle(const std::wstring& title) {
    SetWindowTextW(LabelTitle, title.c_str());
}

void TFormA::ShowPlimsekButton() {
    ShowWindow(ButtonPlimsek, SW_SHOWNA);
}

void TFormA::ShowModal(HWND owner) {
    // The owner keeps the dialog above the full-screen main window.
    SetWindowLongPtrW(Handle, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    const ArrowPointer pointer;
    {
        const OtherWindowsDisabled others(Handle);
        FormShow();
        FitLabels();
        closed_ = false;
        ShowWindow(Handle, SW_SHOW);
        // Through the dialog manager, so that Enter presses the button with the focus.
        SendMessageW(Handle, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(lastFocused_), TRUE);
        RunModalLoop();
        // The others are enabled again before the dialog goes, so the window
        // system hands the keyboard back to the main window, not to another program.
    }
    ShowWindow(Handle, SW_HIDE);
}

void TFormA::RunModalLoop() {
    MSG message{};
    while (!closed_) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == -1) return;
        if (got == 0) {
            // The program is ending: the message loop outside must see it too.
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        if (!IsDialogMessageW(Handle, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

void TFormA::Close() {
    const HWND focused = GetFocus();
    for (HWND button : {Button1, Button2, Button3, ButtonPlimsek})
        if (focused == button) lastFocused_ = button;
    closed_ = true;
}

void TFormA::cancel_() {
    Close();
}

void TFormA::Button2Click() {
    OpenThroughShell(Handle, WideOf(HelpFileName));
}

void TFormA::Button3Click() {
    QuitRequested = true;
    Close();
}

void TFormA::ButtonPlimsekClick() {
    const std::optional<std::wstring> chosen = ChooseDrawing(Handle, WideOf(DrawingFileName));
    if (!chosen) return;
    DrawingFileName = Utf16Of(*chosen);
    ReloadRequested = true;
    Close();
}

void TFormA::Label2Click() {
    OpenThroughShell(Handle, WideOf(Design::MailScheme) + WideOf(Design::MailAddress));
}

void TFormA::Label5Click() {
    OpenThroughShell(Handle, WideOf(Design::WebScheme) + WideOf(Design::WebAddress));
}

void TFormA::Run(void (TFormA::*handler)()) {
    const std::function<void()> call = [this, handler] { (this->*handler)(); };
    // Whatever the guard lets through is shown in the error box: nothing may
    // leave the dialog's procedure.
    RunHandler([&] { HandlerGuard ? HandlerGuard(call) : call(); });
}

INT_PTR CALLBACK TFormA::DialogProc(HWND dialog, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_INITDIALOG) SetWindowLongPtrW(dialog, DWLP_USER, l);
    auto* form = reinterpret_cast<TFormA*>(GetWindowLongPtrW(dialog, DWLP_USER));
    return form != nullptr ? form->OnMessage(message, w, l) : FALSE;
}

INT_PTR TFormA::OnMessage(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_COMMAND:
        switch (LOWORD(w)) {
        case IdButton1:
            Run(&TFormA::cancel_);
            return TRUE;
        case IdButton2:
            Run(&TFormA::Button2Click);
            return TRUE;
        case IdButton3:
            Run(&TFormA::Button3Click);
            return TRUE;
        case IdButtonPlimsek:
            Run(&TFormA::ButtonPlimsekClick);
            return TRUE;
        case IdLabel2:
            if (HIWORD(w) == STN_CLICKED) Run(&TFormA::Label2Click);
            return TRUE;
        case IdLabel5:
            if (HIWORD(w) == STN_CLICKED) Run(&TFormA::Label5Click);
            return TRUE;
        default:
            // Escape (IDCANCEL) does nothing: no button is the cancel button.
            return TRUE;
        }
    case WM_DPICHANGED:
        FormDpiChanged(HIWORD(w), *reinterpret_cast<const RECT*>(l));
        return TRUE;
    case WM_CLOSE:
        // The close box, the system menu and Alt+F4 all act as "OK".
        Run(&TFormA::cancel_);
        return TRUE;
    case WM_CTLCOLORSTATIC: {
        const auto control = reinterpret_cast<HWND>(l);
        const auto dc = reinterpret_cast<HDC>(w);
        SetTextColor(dc, control == Label2 || control == Label5 ? LinkBlue
                                                                : GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_DRAWITEM: {
        // Bevel1: an etched line along its top edge, shadow over highlight.
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(l);
        if (item->CtlID != IdBevel1) return FALSE;
        const RECT area = item->rcItem;
        FillRect(item->hDC, &area, GetSysColorBrush(COLOR_BTNFACE));
        const RECT shadow{area.left, area.top, area.right, area.top + 1};
        const RECT highlight{area.left, area.top + 1, area.right, area.top + 2};
        FillRect(item->hDC, &shadow, GetSysColorBrush(COLOR_BTNSHADOW));
        FillRect(item->hDC, &highlight, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
        return TRUE;
    }
    default:
        return FALSE;
    }
}

} // namespace plimsek
