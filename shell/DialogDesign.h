#pragma once

#include <string_view>

namespace plimsek {

// A rectangle of the information dialog's design: left, top, width, height,
// in pixels of a 120 ppi screen.
struct DesignBox {
    int left, top, width, height;
};

// The two faces the design uses; each front end names its platform's font.
enum class DesignFace { Arial, SansSerif };

struct DesignFont {
    DesignFace face;
    int pixels; // character height at 120 ppi
    bool bold;
    bool underline;
};

// One component of the dialog: its name (the one the front ends give their
// widget or control, and the tests look for), where it stands, what it says
// and in which font. The picture and the bevel have no text and no font.
struct DesignControl {
    const char* name;
    DesignBox box;
    std::u16string_view text;
    DesignFont font;
};

// The information dialog as it is designed, for every front end: each
// component's place, text and font, the dialog's own place and margin, and
// the addresses its links open. The front ends only make their platform's
// widgets or controls from it.
struct DialogDesign {
    // The design's screen, where a line of the dialog's own font is 20 pixels high.
    static constexpr int Dpi = 120;
    static constexpr int LineHeight = 20;
    static constexpr int DialogFontPixels = 18; // the dialog's own font, which draws nothing

    static constexpr int Left = 70;
    static constexpr int Top = 70;
    static constexpr int MarginBelowAndRight = 30; // beyond Button1, frame included; never scaled
    static constexpr DesignBox Client{0, 0, 480, 222};

    // The project's own contact lines, kept together so they are changed in one place.
    static constexpr std::u16string_view AttributionLine = u"Drawn with Plimsek";
    static constexpr std::u16string_view MailAddress = u"pk@velmar.test";
    static constexpr std::u16string_view MailScheme = u"mailto:";
    static constexpr std::u16string_view WebAddress = u"velmar.test/plimsek"; // shown as is
    static constexpr std::u16string_view WebScheme = u"https://";

    // The links' colour, red, green, blue.
    static constexpr int LinkRed = 0, LinkGreen = 0, LinkBlue = 255;

    static constexpr DesignFont ButtonFont{DesignFace::Arial, 15, true, false};

    // In the design's order, which is also the Qt dialog's stacking order.
    static constexpr DesignControl Label1{
        "Label1", {224, 128, 232, 18}, AttributionLine, {DesignFace::Arial, 15, true, false}};
    static constexpr DesignControl Label2{
        "Label2", {336, 40, 127, 19}, MailAddress, {DesignFace::Arial, 17, true, true}};
    // Its caption is the main window's to give (InformationTitle, WindowTitles.h).
    static constexpr DesignControl LabelTitle{
        "LabelTitle", {0, 0, 480, 27}, u"", {DesignFace::Arial, 23, true, false}};
    static constexpr DesignControl Label5{
        "Label5", {280, 80, 185, 20}, WebAddress, {DesignFace::SansSerif, 17, false, true}};
    static constexpr DesignControl ProgramIcon{"ProgramIcon", {10, 48, 88, 46}, u"", {}};
    static constexpr DesignControl Bevel1{"Bevel1", {16, 113, 449, 7}, u"", {}};
    static constexpr DesignControl Button1{"Button1", {360, 168, 105, 33}, u"OK", ButtonFont};
    static constexpr DesignControl Button2{"Button2", {248, 168, 89, 33}, u"Help", ButtonFont};
    static constexpr DesignControl Button3{"Button3", {136, 168, 89, 33}, u"Закрыть", ButtonFont};
    static constexpr DesignControl ButtonPlimsek{
        "ButtonPlimsek", {24, 168, 89, 33}, u"Plimsek", ButtonFont};
};

// One design length (a font size, a client size) on a screen where a line of
// the dialog's own font is `lineHeight` pixels high, rounded half away from
// zero as the framework rounds.
constexpr int ScaleDesignLength(int designLength, int lineHeight) {
    const long long twice = 2LL * designLength * lineHeight;
    const long long unit = 2LL * DialogDesign::LineHeight;
    return static_cast<int>(twice >= 0 ? (twice + DialogDesign::LineHeight) / unit
                                       : -((-twice + DialogDesign::LineHeight) / unit));
}

// A design rectangle with each of its four edges scaled on its own, as the
// framework scales a form: the size is what lies between the scaled edges.
constexpr DesignBox ScaleDesignBox(DesignBox box, int lineHeight) {
    const int left = ScaleDesignLength(box.left, lineHeight);
    const int top = ScaleDesignLength(box.top, lineHeight);
    return {left, top, ScaleDesignLength(box.left + box.width, lineHeight) - left,
            ScaleDesignLength(box.top + box.height, lineHeight) - top};
}

} // namespace plimsek
