#pragma once

namespace plimsek {

// The keys the main window tells apart; each front end maps its platform's
// key codes onto them (Shift+Tab counts as Tab).
enum class MainWindowKey { Escape, Tab, Other };

enum class KeyAction {
    EndProgram,     // Escape
    Nothing,        // Tab without Ctrl: keyboard navigation, which the window has none of
    ShowInformation // every other key, Ctrl+Tab too
};

// What a key pressed in the main window does, on every platform.
constexpr KeyAction KeyRule(MainWindowKey key, bool controlDown) {
    if (key == MainWindowKey::Escape) return KeyAction::EndProgram;
    if (key == MainWindowKey::Tab && !controlDown) return KeyAction::Nothing;
    return KeyAction::ShowInformation;
}

// A key pressed in the main window, acted on by the rule: `endProgram` or
// `showInformation`, the front end's own ways of doing so, or nothing.
template <typename EndProgram, typename ShowInformation>
void FollowKeyRule(MainWindowKey key, bool controlDown, EndProgram&& endProgram,
                   ShowInformation&& showInformation) {
    switch (KeyRule(key, controlDown)) {
    case KeyAction::EndProgram:
        endProgram();
        return;
    case KeyAction::Nothing:
        return;
    case KeyAction::ShowInformation:
        showInformation();
        return;
    }
}

} // namespace plimsek
