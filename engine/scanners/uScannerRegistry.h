#pragma once
// Registration of the scanners with a scan engine. Called once at program
// start, before anything asks for a scanner; an explicit call rather than
// registration from static initialisers, which the linker drops from a
// static library.

#include <memory>

class TScanEngine;

// Which version of a photo-library application is installed; the Photos
// scan is offered only for the versions whose catalog it knows.
class IPhotosVersionQuery {
public:
    virtual ~IPhotosVersionQuery() = default;
    // The major version, or 0 when the application is not installed.
    virtual int MajorVersion() const = 0;
};

// Linux has no Photos application: always 0.
class TLinuxPhotosVersionQuery : public IPhotosVersionQuery {
public:
    int MajorVersion() const override { return 0; }
};

// A version set by the caller (tests).
class TFixedPhotosVersionQuery : public IPhotosVersionQuery {
public:
    explicit TFixedPhotosVersionQuery(int AVersion = 0) : Version(AVersion) {}
    int MajorVersion() const override { return Version; }
    int Version;
};

// True for the versions whose catalog the Photos scan reads (5 to 11).
bool IsPhotosScanSupported(const IPhotosVersionQuery &AQuery);

// The query RegisterScanners uses: the Linux one until another is installed.
void SetPhotosVersionQuery(std::shared_ptr<IPhotosVersionQuery> AQuery);
const IPhotosVersionQuery &PhotosVersionQuery();

// Registers every scanner in scan-mode order with AEngine (the application
// passes ScanEngine(); tests may pass an engine of their own and a query).
// Registering twice with the same engine raises, as AddScanner does.
void RegisterScanners(TScanEngine &AEngine);
void RegisterScanners(TScanEngine &AEngine, const IPhotosVersionQuery &AQuery);
