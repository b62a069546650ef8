#pragma once

#include <string_view>

namespace plimsek {

// The titles every front end gives its windows, where a task list or a
// window manager shows them.
inline constexpr std::u16string_view MainWindowTitle = u"Tandrel";
inline constexpr std::u16string_view SaverWindowTitle = u"Plimsek";
// The information dialog's title line, which the main window gives it before
// each showing (the dialog's caption bar itself stays empty).
inline constexpr std::u16string_view InformationTitle = u"Хранитель экрана <Quillory>";

} // namespace plimsek
