#include "SaverSettings.h"

#include "DrawingChooser.h"
#include "ErrorBox.h"
#include "SaverResources.h"
#include "Settings.h"

#include <optional>
#include <string>

namespace plimsek {

namespace {

struct SettingsForm {
    std::wstring Remembered; // as read; stored again only when changed
    std::wstring Drawing;    // as shown

    void FormCreate(HWND dialog) { SetDlgItemTextW(dialog, IDC_DRAWING, Drawing.c_str()); }

    void ButtonChooseClick(HWND dialog) {
        if (const std::optional<std::wstring> chosen = ChooseDrawing(dialog, Drawing)) {
            Drawing = *chosen;
            SetDlgItemTextW(dialog, IDC_DRAWING, Drawing.c_str());
        }
    }

    void ButtonOKClick(HWND dialog) {
        // A write that fails is told, and the dialog stays for Cancel or another try.
        if (Drawing != Remembered && !RunHandler([this] { WriteDrawingFileName(Drawing); })) return;
        EndDialog(dialog, IDOK);
    }
};

INT_PTR CALLBACK DialogProcedure(HWND dialog, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, l);
        reinterpret_cast<SettingsForm*>(l)->FormCreate(dialog);
        return TRUE; // the focus on the first control that takes it
    }
    auto* form = reinterpret_cast<SettingsForm*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (form == nullptr || message != WM_COMMAND || HIWORD(w) != BN_CLICKED) return FALSE;
    switch (LOWORD(w)) {
    case IDC_CHOOSE:
        form->ButtonChooseClick(dialog);
        return TRUE;
    case IDOK:
        form->ButtonOKClick(dialog);
        return TRUE;
    case IDCANCEL: // Cancel, Escape and the close box
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void ShowSaverSettings(HWND owner) {
    SettingsForm form;
    // A setting that cannot be read is told; the dialog then starts from no
    // name, and only a drawing chosen in it replaces the setting.
    if (RunHandler([&form] { form.Remembered = ReadDrawingFileName(); }))
        form.Drawing = form.Remembered;
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SAVER_SETTINGS), owner,
                    DialogProcedure, reinterpret_cast<LPARAM>(&form));
}

} // namespace plimsek
