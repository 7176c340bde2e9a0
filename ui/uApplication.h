#pragma once
// The application object: a QApplication that hands an exception escaping an
// event handler to one hook instead of letting it end the program (Qt does
// not carry exceptions through its event loop).
//
// Threads: the hook is set and called on the main thread.

#include <QApplication>

#include <exception>
#include <functional>

using TAppExceptionHook = std::function<void(const std::exception &)>;

// The hook that receives exceptions escaping event handlers. Without one
// they are logged as unhandled.
TAppExceptionHook &AppExceptionHook();

// Gives the application's message dialog its view of the settings (the
// theme) and of the log (the "view log" link).
void InstallAppDialogEnvironment();

// Runs ADeliver; an exception it throws goes to the hook, and the event
// counts as not handled.
bool DeliverGuarded(const std::function<bool()> &ADeliver);

class TQuillfenApplication : public QApplication {
    Q_OBJECT
public:
    TQuillfenApplication(int &argc, char **argv);
    bool notify(QObject *AReceiver, QEvent *AEvent) override;
};
