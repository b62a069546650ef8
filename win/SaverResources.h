#pragma once

// What the screen saver's resources (ScreenSaver.rc) and its code share.

// The name the Screen Saver settings list the saver by: string 1, by
// Windows' convention for screen savers.
#define IDS_SAVER_NAME 1

// The settings dialog.
#define IDD_SAVER_SETTINGS 100
#define IDC_DRAWING 101
#define IDC_CHOOSE 102
