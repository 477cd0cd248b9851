// Part files: a new version of a file written beside it and renamed over
// it only when complete.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include "tests/support/scratch.h"

namespace fs = std::filesystem;
using testing_support::names_in;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;

namespace {

TEST(PartFile, ReplacesTheTargetOnlyOnCommit) {
    ScratchDir dir;
    auto target = dir / "كلام.wav";
    write_file(target, "old");
    {
        // The part lies in the target's own folder, so the rename stays on one filesystem and can
        // replace the old file in a single step. The second argument is put after ".part", which
        // gives the ending ".part.wav".
        platform::PartFile part(target, ".wav");
        EXPECT_EQ(part.path().parent_path(), dir.path());
        EXPECT_TRUE(part.path().filename().string().starts_with(".كلام.wav."));
        EXPECT_TRUE(part.path().filename().string().ends_with(".part.wav"));
        // Written by path, not through the object: commit takes whatever the file holds by then.
        write_file(part.path(), "half");
        EXPECT_EQ(read_file(target), "old");
    }
    // Dropped without commit: gone, the target untouched.
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"كلام.wav"}));
    EXPECT_EQ(read_file(target), "old");
    {
        platform::PartFile part(target, ".wav");
        write_file(part.path(), "new");
        // After the rename the part's name is gone, and the end of the scope must leave the new
        // target alone.
        part.commit();
    }
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"كلام.wav"}));
    // Committed elsewhere (a kept intermediate file).
    {
        platform::PartFile part(target, ".wav");
        write_file(part.path(), "kept");
        // With a path given, the finished file goes there, and the target keeps the "new" of the
        // block before.
        part.commit(dir / "other.wav");
    }
    EXPECT_EQ(read_file(dir / "other.wav"), "kept");
    EXPECT_EQ(read_file(target), "new");
}

TEST(PartFile, KeepsTheReplacedFilesPermissions) {
    ScratchDir dir;
    auto target = dir / "x.wav";
    write_file(target, "old");
    // Mode 0604, which the common umasks 022 and 077 would not give a new file (0644 and 0600), so
    // finding it again shows that it was carried over from the old one.
    fs::permissions(target,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    platform::PartFile part(target);
    // Nothing was written, so an empty file takes the target's place; only its mode matters here.
    part.commit();
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
}

TEST(PartFile, AnOwnerOnlyPartIsPrivateFromTheStart) {
    ScratchDir dir;
    auto target = dir / "x.json";
    write_file(target, "old");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
    // The target is 0644 at this point. OwnerOnly overrides the carrying over of permissions, and
    // the target ends as 0600 after the commit.
    platform::PartFile part(target, "", platform::PartFile::Access::OwnerOnly);
    // Before a byte is written: a reader let in now would keep its handle.
    EXPECT_EQ(fs::status(part.path()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    part.write("first ");
    part.write("second");
    EXPECT_EQ(read_file(target), "old");
    part.commit();
    EXPECT_EQ(read_file(target), "first second");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // Once committed, the part is closed to writing: a late write throws instead of changing the
    // file now in place.
    EXPECT_THROW(part.write("late"), std::system_error);
}

TEST(PartFile, OnlyPartsNobodyWritesAreStale) {
    ScratchDir dir;
    auto target = dir / "x.wav";
    // Held open through the cleanup. Its name has the same form as the stale ones, so the name
    // alone cannot decide what is removed.
    platform::PartFile live(target, ".wav");
    // Left by a killed save, and names that only look alike.
    const char* left[] = {".x.wav.0123abcd.part.wav", ".x.wav.ffffffff.part.mp3",
                          ".x.wav.ffffffff.part"};
    // Each misses by one detail: the target itself, a z among the hex digits, another target's
    // part, no ".part", no leading dot.
    const char* others[] = {"x.wav", ".x.wav.0123abcz.part", ".y.wav.0123abcd.part", ".x.wav.tmp",
                            "x.wav.0123abcd.part"};
    for (const char* n : left) write_file(dir / n, "stale");
    for (const char* n : others) write_file(dir / n, "mine");
    fs::create_directory(dir / ".x.wav.01234567.part");  // not a file
    // A pipe with a matching name. Opening one for reading normally blocks until a writer comes,
    // so a cleanup that opened it that way would hang here.
    ASSERT_EQ(mkfifo((dir / ".x.wav.11111111.part").c_str(), 0600), 0);

    // Takes the target without a suffix, yet parts ending in .wav, .mp3 or nothing more must all
    // go.
    platform::remove_stale_parts(target);
    for (const char* n : left) EXPECT_FALSE(fs::exists(dir / n)) << n;
    for (const char* n : others) EXPECT_EQ(read_file(dir / n), "mine") << n;
    EXPECT_TRUE(fs::exists(live.path()));
    EXPECT_TRUE(fs::is_directory(dir / ".x.wav.01234567.part"));
    EXPECT_TRUE(fs::is_fifo(dir / ".x.wav.11111111.part"));
}

TEST(PartFile, AFolderThatTakesNoFileIsAnError) {
    ScratchDir dir;
    // The constructor itself throws, before any write or commit, and the check after it shows that
    // the missing folder was not created on the way.
    EXPECT_THROW(platform::PartFile(dir / "missing" / "x.wav"), std::system_error);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
