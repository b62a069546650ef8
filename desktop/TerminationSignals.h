#pragma once

#include <QObject>

class QSocketNotifier;

namespace plimsek {

// Turns SIGTERM, SIGINT and SIGHUP (a session manager ending the session, a
// terminal closing) into a Qt signal on the UI thread, so the program ends the
// way Escape ends it: context released, pointer restored, drawing remembered.
// One instance at a time; does nothing where there are no such signals. Once
// it is gone they are ignored: it goes as the program ends.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    TerminationSignals();
    ~TerminationSignals() override;

signals:
    void Received();

private:
    QSocketNotifier* Notifier = nullptr;
};

} // namespace plimsek
