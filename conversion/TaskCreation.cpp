/*
 * Builds a run's profiles with one shared name registry and adds each profile as an encoder task.
 * When a task's output cannot be set, the half-made task is removed again.
 */
#include "conversion/TaskCreation.h"

std::vector<Profile> BuildRunProfiles(const OutputChoices& choices,
                                      const std::vector<TList_item>& jobs) {
    std::vector<Profile> profiles;
    profiles.reserve(jobs.size());
    // One registry serves the whole run, so a later job cannot be given a name an earlier job
    // already has.
    NameRegistry names;
    for (const TList_item& job : jobs) profiles.push_back(BuildProfile(choices, job, names));
    return profiles;
}

int CreateTask(Encoder& encoder, const Profile& profile, const WatermarkHook& hook,
               QString* error) {
    const int task = encoder.AddTask(profile.input);
    if (task < 0) {
        *error = QStringLiteral("File open error: ") + encoder.LastError();
        return -1;
    }
    if (!encoder.SetTaskOutput(task, profile.output, hook.draw, hook.changedAreas, hook.split)) {
        *error = QStringLiteral("Cannot do Run, error: ") + encoder.LastError();
        // Drops the task added just before, so the encoder is left with only its earlier tasks.
        encoder.RemoveLastTask();
        return -1;
    }
    return task;
}
