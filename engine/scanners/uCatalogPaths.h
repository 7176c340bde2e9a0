#pragma once
// Paths built from photo-library catalogs, and the checks a catalog value
// must pass before it may name a file that the program deletes.
//
// A catalog is a file anyone could have written: a folder of "../../" or an
// empty UUID must never make a deletion reach outside the photos it meant.

#include <QString>

// --- Joining -----------------------------------------------------------------

// Lightroom Classic stores a root folder's absolutePath and a folder's
// pathFromRoot each with its trailing "/", so the file path is the plain
// concatenation of root, folder and file name.
QString LightroomFilePath(const QString &AAbsolutePath, const QString &APathFromRoot,
                          const QString &AFileName);

// PaintShop Pro: the folder path with a trailing "/", then the file name.
QString PaintShopProFilePath(const QString &AFolderPath, const QString &AFileName);

// Apple Photos. ALibraryPath is the ".photoslibrary" package, with or
// without its trailing "/"; the results are the same either way, so paths
// built from a chosen library and from a file's own path compare equal.
QString PhotosCatalogPath(const QString &ALibraryPath);   // <library>/database/Photos.sqlite
QString PhotosResourcesPath(const QString &ALibraryPath); // <library>/resources
// <library>/originals/<ZDIRECTORY>/<ZFILENAME>
QString PhotosOriginalPath(const QString &ALibraryPath, const QString &ADirectory,
                           const QString &AFileName);
// The library package that holds AFilePath: the text up to and including the
// "/" after the first ".photoslibrary" that names a folder; empty when none.
QString PhotosLibraryPathOf(const QString &AFilePath);

// --- UUIDs -------------------------------------------------------------------

// True for the 36-character form 8-4-4-4-12 of hexadecimal digits.
bool IsUuid(const QString &AText);
// Photos names its originals after the asset's UUID followed by the
// extension: the first 36 characters in upper case when the name is longer
// than 36 characters and they have the UUID form; otherwise empty.
QString PhotosUuidFromFileName(const QString &AFileName);
// Whether a resource file named AFileName belongs to the asset AUuid (its
// name begins with the UUID). Never true for a text that is not a UUID, so an
// empty or damaged UUID cannot select every file.
bool NameStartsWithUuid(const QString &AFileName, const QString &AUuid);

// --- Safety of paths to delete -------------------------------------------------

// A catalog value may name a file to delete only when it is an absolute path
// with no ".." component and no NUL character.
bool IsSafeCatalogFilePath(const QString &APath);
// Whether APath lies strictly below AFolder (compared as text, component by
// component, case-sensitively).
bool IsBelowFolder(const QString &APath, const QString &AFolder);
// A Photos file may be deleted only when it is safe and inside its library.
bool IsSafePhotosFilePath(const QString &APath, const QString &ALibraryPath);
