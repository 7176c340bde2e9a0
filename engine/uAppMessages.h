#pragma once
// Application messages between the engine, the setup frames, the dialogs and
// the main window. Header only (see uScanTypes.h).
//
// The bus itself knows no sender. The folder messages carry theirs, because
// the engine answers a folder request by refilling the sending frame's list
// through the frame's IFoldersContainer / ITargetFoldersContainer (when the
// sender implements it: test with dynamic_cast).

#include "engine/uScanTypes.h"
#include "foundation/Common.AppMessages.h"

#include <QObject>

// Base of the folder requests of a setup frame.
class TFolderRequestMessage : public TMessageBase {
public:
    explicit TFolderRequestMessage(QObject *ASender = nullptr) : Sender(ASender) {}
    QObject *Sender;
};

// A folder request with a payload, read through Value like any value message.
template <typename T>
class TFolderValueMessage : public TFolderRequestMessage {
public:
    explicit TFolderValueMessage(T AValue, QObject *ASender = nullptr)
        : TFolderRequestMessage(ASender), Value(std::move(AValue))
    {
    }
    T Value;
};

// Choose include folders in the scanner's dialog.
class TSelectFoldersMessage : public TFolderRequestMessage {
public:
    using TFolderRequestMessage::TFolderRequestMessage;
};

// Choose target folders (folder comparison).
class TSelectTargetFoldersMessage : public TFolderRequestMessage {
public:
    using TFolderRequestMessage::TFolderRequestMessage;
};

class TDropFoldersMessage : public TFolderValueMessage<TDragObject> {
public:
    using TFolderValueMessage::TFolderValueMessage;
};

class TDropTargetFoldersMessage : public TFolderValueMessage<TDragObject> {
public:
    using TFolderValueMessage::TFolderValueMessage;
};

class TClearFoldersMessage : public TFolderRequestMessage {
public:
    using TFolderRequestMessage::TFolderRequestMessage;
};

class TClearTargetFoldersMessage : public TFolderRequestMessage {
public:
    using TFolderRequestMessage::TFolderRequestMessage;
};

// The folders to take off the include list.
class TRemoveFoldersMessage : public TFolderValueMessage<QStringList> {
public:
    using TFolderValueMessage::TFolderValueMessage;
};

class TRemoveTargetFoldersMessage : public TFolderValueMessage<QStringList> {
public:
    using TFolderValueMessage::TFolderValueMessage;
};

class TImportScanMessage : public TMessageBase {};

// TFadeRequestMessage (dim the main window while a dialog is open) is sent
// by the foundation's message dialog too, so it is declared below the engine.
