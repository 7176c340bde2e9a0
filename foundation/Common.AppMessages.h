#pragma once
// Application messages that the foundation itself publishes, to the main
// thread's receivers (the window and its dialogs).

#include "foundation/Common.MessageBus.h"

// Asks the main window to dim itself (true) or to undo one such request
// (false). Every dialog that sends true sends false when it closes; the
// window counts the requests, so dialogs may nest.
class TFadeRequestMessage : public TValueMessage<bool> {
public:
    using TValueMessage::TValueMessage;
};

// The desktop's appearance switched between dark (true) and light; posted on
// the main thread when the settings portal announces a change.
class TSystemThemeChangedMessage : public TValueMessage<bool> {
public:
    using TValueMessage::TValueMessage;
};
