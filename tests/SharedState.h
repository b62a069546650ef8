#pragma once

#include "SharedValues.h"

#include <cstdint>
#include <string>

namespace plimsek::test {

// The program's shared values (SharedValues.h) as a test starts from them:
// by default those of a program that has just started.
struct SharedStart {
    std::u16string drawingFileName{}; // each {} lets a test name only what it sets
    std::u16string helpFileName{};
    bool quitRequested = false;
    bool reloadRequested = false;
    std::int32_t drawProgress = 0;
};

// Gives a test the shared values it starts from and, when it goes, puts back
// those that were there before, so that no test starts from what another left.
// What the test then does to them (a request the dialog would make, the tick's
// progress) is the program's own business until then.
class SharedState {
public:
    explicit SharedState(const SharedStart& start = {})
        : saved_{DrawingFileName, HelpFileName, QuitRequested, ReloadRequested, DrawProgress} {
        Put(start);
    }
    ~SharedState() { Put(saved_); }
    SharedState(const SharedState&) = delete;
    SharedState& operator=(const SharedState&) = delete;

private:
    static void Put(const SharedStart& values) {
        DrawingFileName = values.drawingFileName;
        HelpFileName = values.helpFileName;
        QuitRequested = values.quitRequested;
        ReloadRequested = values.reloadRequested;
        DrawProgress = values.drawProgress;
    }

    SharedStart saved_;
};

} // namespace plimsek::test
