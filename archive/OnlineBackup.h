#pragma once

#include <QString>

#include <atomic>
#include <functional>

// A consistent copy of a library made with SQLite's online backup, on connections of its own.
// The library is only read, a few pages at a time, so the program and other processes keep
// reading and writing it while the copy runs; a write by another connection starts the copy over,
// and after a few such restarts the rest is copied in one step, so a copy always ends. A copy
// counts only once integrity_check finds it intact.
class OnlineBackup
{
public:
    struct Options {
        // Pages copied per step; -1 copies every page in one step.
        int pagesPerStep = 256;
        // Pause between steps, so that a writer waiting for the file gets it.
        int pauseMs = 0;
        // Asked between steps; true gives up (the copy fails and leaves nothing behind).
        const std::atomic_bool *stop = nullptr;
        // Pages left and pages in all, after each step.
        std::function<void(int remaining, int total)> progress;
    };

    // Copies source into a new file at destination; nothing may exist there yet, nor a journal or log
    // of an earlier file beside it. The copy is made under a temporary name (PartFile), synced,
    // checked, and only then given its name, so destination never names a half-made or damaged
    // copy. False with a reason in *error, and then nothing is left at destination.
    static bool toNewFile(const QString &source, const QString &destination, const Options &options, QString *error);
    // Replaces the contents of the existing library at destination with those of source, through
    // SQLite's own locking and journal, so a program that has it open sees the new contents; then
    // checks it and syncs its folder, so that the end of the change survives a power cut.
    static bool intoExisting(const QString &source, const QString &destination, const Options &options, QString *error);
};
