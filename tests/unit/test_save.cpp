/*
 * Drives NewFile through create, write and commit in a real directory, then checks the bytes, the
 * error and what is left there. The renameat2, link, unlink and fsync defined here consult the
 * shared Seam flags first and otherwise make the raw system call, so a test sets a flag to make
 * one of them fail. The Save fixture gives each test an empty directory and resets Seam
 * afterwards, which keeps a flag or a count from reaching the next test.
 */
#include "shell/save.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The file system as a save meets it. These definitions take the place of
// the C library's in this program, so a test can take away what some file
// systems lack; left alone, each does what the system call does.
namespace {

struct {
    bool no_noreplace = false;      // renameat2 refuses RENAME_NOREPLACE
    bool no_links = false;          // link refuses with EPERM
    bool keep_temporary = false;    // a temporary file cannot be unlinked
    bool fail_directory_sync = false;
    // Counts directory flushes, including those that are then made to fail.
    int directory_syncs = 0;
} Seam;

bool IsTemporary(const char* path)
{
    // The slash is part of the match, so the prefix counts only where a path component begins
    // after a directory.
    return std::strstr(path, "/.tmarten-") != nullptr;
}

}  // namespace

extern "C" int renameat2(int from_dir, const char* from, int to_dir, const char* to,
                         unsigned int flags) noexcept
{
    // Only a call that carries the flag is refused; a plain rename still goes through.
    if (Seam.no_noreplace && (flags & RENAME_NOREPLACE)) {
        errno = EINVAL;
        return -1;
    }
    return int(syscall(SYS_renameat2, from_dir, from, to_dir, to, flags));
}

extern "C" int link(const char* from, const char* to) noexcept
{
    if (Seam.no_links) {
        errno = EPERM;
        return -1;
    }
    return int(syscall(SYS_linkat, AT_FDCWD, from, AT_FDCWD, to, 0));
}

extern "C" int unlink(const char* path) noexcept
{
    // The check by name lets a test keep the temporary file while the final name can still be
    // unlinked.
    if (Seam.keep_temporary && IsTemporary(path)) {
        errno = EIO;
        return -1;
    }
    return int(syscall(SYS_unlinkat, AT_FDCWD, path, 0));
}

extern "C" int fsync(int fd) noexcept
{
    struct stat status;
    // The descriptor itself tells a directory from a file, so flushing the data is neither counted
    // nor failed. If fstat fails, the real fsync below reports the bad descriptor.
    if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        ++Seam.directory_syncs;
        if (Seam.fail_directory_sync) {
            errno = EIO;
            return -1;
        }
    }
    return int(syscall(SYS_fsync, fd));
}

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as "", just like an empty one; where absence matters, the
// tests ask fs::exists or list the directory.
std::string Contents(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class Save : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, since mkdtemp puts the chosen name in place of the X's.
        char pattern[] = "/tmp/tm-save-XXXXXX";
        dir = mkdtemp(pattern);
    }
    void TearDown() override
    {
        // Comes before the removal so that no fault still set can get in the way of clearing the
        // directory.
        Seam = {};
        fs::remove_all(dir);
    }
    // The order of the entries is unspecified; sort them before comparing more than one.
    std::vector<fs::path> Left() const { return {fs::directory_iterator(dir), {}}; }
    fs::path dir;
};

}  // namespace

TEST_F(Save, ANewFileHoldsTheBytesUnchanged)
{
    const std::string cases[] = {"", std::string("a\0b\r\n\x0d\x0a\xff", 8), "x"};
    for (const std::string& bytes : cases) {
        // The sizes 0, 8 and 1 give three different names, which matters because commit refuses a
        // name already taken.
        fs::path out = dir / ("out" + std::to_string(bytes.size()));
        NewFile file;
        ASSERT_TRUE(file.create(out));
        EXPECT_TRUE(file.write(bytes.data(), bytes.size()));
        EXPECT_TRUE(file.commit());
        EXPECT_EQ(Contents(out), bytes);
    }
}

TEST_F(Save, ANewFileAppearsOnlyWholeAndNeverReplacesOne)
{
    fs::path out = dir / "out";
    {
        NewFile file;
        ASSERT_TRUE(file.create(out));
        EXPECT_TRUE(file.write("abc", 3));
        EXPECT_FALSE(fs::exists(out));
        std::vector<fs::path> beside(fs::directory_iterator(dir), {});
        ASSERT_EQ(beside.size(), 1u);  // the temporary file, in the same directory
        // The bytes can be read here before commit, so write has already handed them to the file.
        EXPECT_EQ(Contents(beside[0]), "abc");
        EXPECT_TRUE(file.commit());
    }
    EXPECT_EQ(Contents(out), "abc");
    {
        NewFile file;
        // An existing target does not stop create; the refusal comes from commit, with EEXIST.
        ASSERT_TRUE(file.create(out));
        file.write("xyz", 3);
        EXPECT_FALSE(file.commit());
        EXPECT_EQ(file.error, EEXIST);
    }
    EXPECT_EQ(Contents(out), "abc");
    {
        NewFile file;  // given up: never committed
        ASSERT_TRUE(file.create(dir / "other"));
        file.write("part", 4);
    }
    // Both the refused and the abandoned NewFile have been destroyed by now, and neither may leave
    // its temporary file.
    std::vector<fs::path> left(fs::directory_iterator(dir), {});
    EXPECT_EQ(left, std::vector<fs::path>{out});
}

TEST_F(Save, ANewFileThatCannotBeCreatedSaysWhy)
{
    std::ofstream(dir / "plain") << "x";
    struct Case {
        fs::path name;
        int error;
    } cases[] = {
        {dir / "missing" / "out", ENOENT},
        {dir / "plain" / "out", ENOTDIR},
        {dir / (std::string(5000, 'n')), ENAMETOOLONG},
    };
    for (auto& c : cases) {
        NewFile file;
        EXPECT_FALSE(file.create(c.name)) << c.name;
        EXPECT_EQ(file.error, c.error) << c.name;
        // After a failed create, write and commit must fail as well instead of acting on a file
        // that was never opened.
        EXPECT_FALSE(file.write("x", 1));
        EXPECT_FALSE(file.commit());
    }
    std::vector<fs::path> left(fs::directory_iterator(dir), {});
    EXPECT_EQ(left, std::vector<fs::path>{dir / "plain"});
}

TEST_F(Save, ANewFileHasTheModeOfAnyNewFile)
{
    // The mask belongs to the whole process, so the old one is put back once the file has its
    // name.
    mode_t mask = umask(022);
    NewFile file;
    ASSERT_TRUE(file.create(dir / "out"));
    ASSERT_TRUE(file.commit());
    umask(mask);
    // 0666 less the mask 022 is 0644; the 0600 that mkstemp gives its files would fail here.
    EXPECT_EQ(fs::status(dir / "out").permissions(), fs::perms(0644));
}

// Where rename cannot refuse to replace, and where there are no hard links
// either, a file still takes its name whole and never replaces one.
TEST_F(Save, ANewFileTakesItsNameWithoutNoReplaceAndWithoutLinks)
{
    struct Case {
        bool no_links;
        const char* name;
    } cases[] = {{false, "linked"}, {true, "created"}};
    for (auto& c : cases) {
        Seam.no_noreplace = true;
        Seam.no_links = c.no_links;
        fs::path out = dir / c.name;
        NewFile file;
        ASSERT_TRUE(file.create(out));
        file.write("abc", 3);
        EXPECT_TRUE(file.commit()) << c.name;
        EXPECT_EQ(Contents(out), "abc") << c.name;
        // The second file meets the same missing calls, so each fallback is tested both for taking
        // a free name and for refusing one in use.
        NewFile again;
        ASSERT_TRUE(again.create(out));
        again.write("xyz", 3);
        EXPECT_FALSE(again.commit()) << c.name;
        EXPECT_EQ(again.error, EEXIST) << c.name;
        EXPECT_EQ(Contents(out), "abc") << c.name;
    }
    std::vector<fs::path> left = Left();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<fs::path>{dir / "created", dir / "linked"}));
}

TEST_F(Save, ATemporaryFileThatCannotGoIsNeverLeftBesideASavedOne)
{
    Seam.no_noreplace = true;
    Seam.keep_temporary = true;
    NewFile file;
    ASSERT_TRUE(file.create(dir / "out"));
    file.write("abc", 3);
    // The name may have been taken by the time the temporary file refuses to go, so a failing
    // commit has to give that name up again.
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(file.error, EIO);
    EXPECT_FALSE(fs::exists(dir / "out"));
    // Lifted while file is still in scope, so its destructor can unlink the temporary file;
    // TearDown runs only after that.
    Seam.keep_temporary = false;
}

TEST_F(Save, TheDirectoryIsFlushedAfterTheNameIsTaken)
{
    {
        NewFile file;
        ASSERT_TRUE(file.create(dir / "out"));
        EXPECT_EQ(Seam.directory_syncs, 0);
        EXPECT_TRUE(file.commit());
        EXPECT_EQ(Seam.directory_syncs, 1);
    }
    // A name that may not outlast a power loss is no saved file.
    Seam.fail_directory_sync = true;
    NewFile file;
    ASSERT_TRUE(file.create(dir / "other"));
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(file.error, EIO);
    // Checked while file is still alive: the failed commit itself must have removed both the new
    // name and the temporary file.
    EXPECT_EQ(Left(), std::vector<fs::path>{dir / "out"});
}
