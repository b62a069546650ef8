/*
 * Defines the shared variables, which start with no form, no names and no pending requests.
 */
#include "SharedValues.h"

namespace plimsek {

TFormA* FormA = nullptr;
QString DrawingFileName;
QString HelpFileName;
bool QuitRequested = false;
bool ReloadRequested = false;

} // namespace plimsek
