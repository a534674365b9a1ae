#pragma once
// Turning the jobs of a run into encoder tasks, one way for the output
// window's run and the batch command: each job's profile is named in list
// order and becomes a task with its output settings, or the job is refused
// with the text the user is shown.

#include <QString>
#include <vector>

#include "conversion/JobRecord.h"
#include "conversion/OutputProfile.h"
#include "conversion/WatermarkPass.h"
#include "media/Encoder.h"

// The profiles of a run's jobs in list order; the names given to earlier
// jobs count as taken.
std::vector<Profile> BuildRunProfiles(const OutputChoices& choices,
                                      const std::vector<TList_item>& jobs);

// Adds the profile's task to the encoder, drawing with `hook`: the task's
// index, or -1 with *error ("File open error: ..." when the input cannot be
// opened, "Cannot do Run, error: ..." when its output settings cannot be
// used). A refused job leaves the encoder's tasks as they were.
int CreateTask(Encoder& encoder, const Profile& profile, const WatermarkHook& hook, QString* error);
