#pragma once
// The folder lists of the current scan settings as the setup frames edit
// them. The frame asks the user first (the window shows the dialog the
// choice describes) and hands over what was chosen; the engine keeps the
// lists normalised and answers with the list to show.
//
// Main thread only.

#include "engine/uScanTypes.h"

#include <QStringList>

#include <optional>

class IScanFolders {
public:
    virtual ~IScanFolders() = default;

    // What the current scanner asks the user for, and its look at a library
    // chosen that way.
    virtual TFolderChoice FolderChoice(bool AMultiSelect) = 0;
    virtual TLibraryAnswer CheckChosenLibrary(const QString &APath) = 0;

    // Adds the chosen folders to the list (nothing chosen: the list is
    // still normalised) and returns the whole list to show; nullopt when
    // the list could not be changed (logged).
    virtual std::optional<QStringList> AddFolders(TFolderList AList, const QStringList &AFolders) = 0;
    // Adds the folders of a drop, when the current scanner takes drops and
    // this one; nullopt when the drop was not taken: nothing changed.
    virtual std::optional<QStringList> AddDroppedFolders(TFolderList AList, const TDragObject &AData) = 0;
    // Takes the folders off the list (the frame removes its own items).
    virtual void RemoveFolders(TFolderList AList, const QStringList &AFolders) = 0;
    virtual void ClearFolders(TFolderList AList) = 0;
};
