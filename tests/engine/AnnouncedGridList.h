#pragma once
// The grid's list as the engine's announcements give it, for the engine's
// tests (the window's lists are not part of the engine): after every
// update, the pairs the grid lists - from the marks a filter update carries,
// or listed again from the pairs and the filter when it carries none.

#include "engine/uResultListing.h"
#include "engine/uScanEngine.h"

#include <QObject>

struct TAnnouncedGridList {
    TFilePairs Pairs;
    QMetaObject::Connection Connection;

    // Listens from now on; connect it before any receiver that reads it.
    explicit TAnnouncedGridList(TScanEngine &AEngine)
    {
        Connection = QObject::connect(&AEngine.Events(), &TScanEngineEvents::resultsUpdated,
                                      [this, &AEngine](const TResultsUpdate &AUpdate) {
                                          if (AUpdate.ListedPairs)
                                              ParallelReplaceWithKept(AEngine.Pairs(), *AUpdate.ListedPairs, Pairs);
                                          else
                                              ListPairs(AEngine.SearchFilter(), AEngine.Pairs(), Pairs);
                                      });
    }
    ~TAnnouncedGridList() { QObject::disconnect(Connection); }
    TAnnouncedGridList(const TAnnouncedGridList &) = delete;
    TAnnouncedGridList &operator=(const TAnnouncedGridList &) = delete;
};
