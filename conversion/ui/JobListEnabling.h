#pragma once
// Which main-window controls the job list leaves live after each kind of
// change. Playback is stopped on every change; Pause is hidden whenever
// Play is shown, which is always the case here.

class JobList;

enum class JobListChange {
    FilesAdded,  // an Add Files or Add Folder finished
    RowClicked,  // a click selected another job
    Removed,     // Remove of the selected job
    Cleared,     // Edit > "Clear" emptied the list
};

struct JobListEnabling {
    bool remove = false;           // DELETE_Button and Edit > "Remove"
    bool fileInformation = false;  // File > "File Information"
    bool clear = false;            // Edit > "Clear"
    bool run = false;              // RUN_Button and File > "Start Watermarking"
    bool play = false;
    bool stop = false;
    bool effect = false;
    bool addText = false;  // button and Edit item
    bool addImage = false;
    bool addShape = false;
    bool hideVideoPanel = false;

    bool operator==(const JobListEnabling&) const = default;
};

// The controls after `change`, from the list as it stands afterwards. A
// default JobListEnabling is the state at start: everything off.
JobListEnabling EnablingFor(const JobList& list, JobListChange change);
