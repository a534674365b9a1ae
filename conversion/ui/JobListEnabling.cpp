#include "conversion/ui/JobListEnabling.h"

#include "conversion/JobList.h"

JobListEnabling EnablingFor(const JobList& list, JobListChange change) {
    JobListEnabling on;
    if (list.IsEmpty()) {
        // Clear leaves Play live (it does nothing without a selection);
        // removing the last job turns it off with the rest. An add that
        // accepted nothing leaves the start state.
        on.play = change == JobListChange::Cleared;
        on.hideVideoPanel = change != JobListChange::FilesAdded;
        return on;
    }
    on.remove = on.fileInformation = on.clear = on.run = true;
    on.play = on.effect = on.addText = on.addImage = on.addShape = true;
    on.stop = false;
    on.hideVideoPanel = change == JobListChange::RowClicked;
    return on;
}
