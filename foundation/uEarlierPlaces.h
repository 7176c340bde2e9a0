#pragma once
// Builds before this one kept the settings file in the data folder
// ($XDG_DATA_HOME/<program>/) and the logs in $XDG_STATE_HOME/Logs/Quillfen/.
// They now live where Linux users look for them: the settings in
// $XDG_CONFIG_HOME/<program>/, the logs in $XDG_STATE_HOME/quillfen/logs/.
//
// Threads: main thread, at start-up before the settings are read.

// Moves the settings file and the log files from the earlier places, once:
// a settings file already in the new place is never replaced, and what was
// moved is gone from the old place. A stored log folder that named the
// earlier default names the new default afterwards; the logs of a folder
// the user chose stay where they are. Every move is logged.
void MoveFilesFromEarlierPlaces();
