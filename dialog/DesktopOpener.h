#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace plimsek {

// Opens a document or link with the program the user's desktop associates with
// it, and says when the desktop could not: `failed` gets one sentence naming
// what could not be opened and why (no such file, no program for it, ...),
// called on the UI thread once the desktop has answered, which may be long
// after this returns. Nothing is called when it opened.
void OpenWithDesktop(const QUrl& url, std::function<void(const QString& failure)> failed);

} // namespace plimsek
