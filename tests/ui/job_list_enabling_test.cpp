/*
 * Checks that EnablingFor sets the job-list controls right after each kind of change. It uses a
 * list of real probed copies that is filled, clicked, emptied by removal and emptied by Clear in
 * turn.
 */
#include <gtest/gtest.h>

#include "conversion/ui/JobListEnabling.h"
#include "job_list_fixture.h"

using job_list_fixture::AddRedCopies;

namespace {

// Every job control is on, and only hideVideoPanel varies; in this test it is true only after a
// row click.
JobListEnabling AllLive(bool hideVideoPanel) {
    JobListEnabling on;
    on.remove = on.fileInformation = on.clear = on.run = true;
    on.play = on.effect = on.addText = on.addImage = on.addShape = true;
    on.hideVideoPanel = hideVideoPanel;
    return on;
}

// Default flags except play, with hideVideoPanel set as it is for an empty list.
JobListEnabling AllOff(bool play) {
    JobListEnabling off;
    off.play = play;
    off.hideVideoPanel = true;
    return off;
}

}  // namespace

TEST(JobListEnabling, ControlsFollowEachChangeOfTheList) {
    ASSERT_FALSE(job_list_fixture::RedClip().isEmpty());
    JobList list;
    // An add that accepted nothing leaves an empty list, whose flags equal a default-constructed
    // JobListEnabling.
    EXPECT_EQ(JobListEnabling{}, EnablingFor(list, JobListChange::FilesAdded))
        << "an add that accepted nothing leaves the start state";

    AddRedCopies(list, 3);
    EXPECT_EQ(EnablingFor(list, JobListChange::FilesAdded), AllLive(false));

    list.Select(0);
    EXPECT_EQ(EnablingFor(list, JobListChange::RowClicked), AllLive(true));

    list.RemoveSelected();
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(EnablingFor(list, JobListChange::Removed), AllLive(false));

    // After the third and last removal, the list is empty and Play goes off.
    list.RemoveSelected();
    list.RemoveSelected();
    ASSERT_TRUE(list.IsEmpty());
    EXPECT_EQ(EnablingFor(list, JobListChange::Removed), AllOff(false));

    AddRedCopies(list, 2);
    list.Clear();
    // Clear leaves Play live, unlike removing the last job.
    EXPECT_EQ(EnablingFor(list, JobListChange::Cleared), AllOff(true));

    // Stop is never live after a change of the list: playback has stopped.
    AddRedCopies(list, 1);
    // Each of the four changes is checked with one job listed.
    for (const JobListChange change : {JobListChange::FilesAdded, JobListChange::RowClicked,
                                       JobListChange::Removed, JobListChange::Cleared})
        EXPECT_FALSE(EnablingFor(list, change).stop);
}
