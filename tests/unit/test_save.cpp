#include "shell/new_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "term/signals.h"

// The file system as a save meets it. These definitions take the place of
// the C library's in this program, so a test can take away what some file
// systems lack; left alone, each does what the system call does.
namespace {

struct {
    bool no_tmpfile = false;        // no files without a name (O_TMPFILE)
    bool no_noreplace = false;      // renameat2 refuses RENAME_NOREPLACE
    bool no_links = false;          // link refuses with EPERM
    bool keep_temporary = false;    // a temporary file cannot be unlinked
    bool fail_directory_sync = false;
    int directory_syncs = 0;
} Seam;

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

extern "C" int openat(int dir, const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list rest;
        va_start(rest, flags);
        mode = va_arg(rest, mode_t);
        va_end(rest);
    }
    if (Seam.no_tmpfile && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return int(syscall(SYS_openat, dir, path, flags, mode));
}

extern "C" int linkat(int from_dir, const char* from, int to_dir, const char* to,
                      int flags) noexcept
{
    if (Seam.no_links) {
        errno = EPERM;
        return -1;
    }
    return int(syscall(SYS_linkat, from_dir, from, to_dir, to, flags));
}

extern "C" int unlinkat(int dir, const char* path, int flags) noexcept
{
    if (Seam.keep_temporary && std::strncmp(path, ".tmarten-", 9) == 0) {
        errno = EIO;
        return -1;
    }
    return int(syscall(SYS_unlinkat, dir, path, flags));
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

// Both ways to a file that appears only whole: a file without a name, and
// where the file system has none, a temporary file beside the target.
class SaveEitherWay : public Save, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        Save::SetUp();
        Seam.no_tmpfile = GetParam();
    }
};

}  // namespace

TEST_P(SaveEitherWay, ANewFileHoldsTheBytesUnchanged)
{
    const std::string cases[] = {"", std::string("a\0b\r\n\x0d\x0a\xff", 8), "x"};
    for (const std::string& bytes : cases) {
        fs::path out = dir / ("out" + std::to_string(bytes.size()));
        NewFile file;
        ASSERT_TRUE(file.create(out));
        EXPECT_TRUE(file.write(bytes.data(), bytes.size()));
        EXPECT_TRUE(file.commit());
        EXPECT_EQ(Contents(out), bytes);
    }
}

TEST_P(SaveEitherWay, ANewFileAppearsOnlyWholeAndNeverReplacesOne)
{
    fs::path out = dir / "out";
    {
        NewFile file;
        ASSERT_TRUE(file.create(out));
        EXPECT_TRUE(file.write("abc", 3));
        EXPECT_FALSE(fs::exists(out));
        std::vector<fs::path> beside(fs::directory_iterator(dir), {});
        if (Seam.no_tmpfile) {
            ASSERT_EQ(beside.size(), 1u);  // the temporary file, in the same directory
            EXPECT_EQ(Contents(beside[0]), "abc");
        } else {
            EXPECT_TRUE(beside.empty());  // no name at all until it is whole
        }
        EXPECT_TRUE(file.commit());
    }
    EXPECT_EQ(Contents(out), "abc");
    {
        NewFile file;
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
    std::vector<fs::path> left(fs::directory_iterator(dir), {});
    EXPECT_EQ(left, std::vector<fs::path>{out});
}

TEST_P(SaveEitherWay, ANewFileThatCannotBeCreatedSaysWhy)
{
    std::ofstream(dir / "plain") << "x";
    struct Case {
        fs::path name;
        int error;
    } cases[] = {
        {dir / "missing" / "out", ENOENT},
        {dir / "plain" / "out", ENOTDIR},
        {dir / (std::string(5000, 'n')), ENAMETOOLONG},
        {dir.string() + "/", EISDIR},
    };
    for (auto& c : cases) {
        NewFile file;
        EXPECT_FALSE(file.create(c.name)) << c.name;
        EXPECT_EQ(file.error, c.error) << c.name;
        EXPECT_FALSE(file.write("x", 1));
        EXPECT_FALSE(file.commit());
    }
    std::vector<fs::path> left(fs::directory_iterator(dir), {});
    EXPECT_EQ(left, std::vector<fs::path>{dir / "plain"});
}

TEST_P(SaveEitherWay, ANewFileHasTheModeOfAnyNewFile)
{
    mode_t mask = umask(022);
    NewFile file;
    ASSERT_TRUE(file.create(dir / "out"));
    ASSERT_TRUE(file.commit());
    umask(mask);
    EXPECT_EQ(fs::status(dir / "out").permissions(), fs::perms(0644));
}

// The directory is held from the start: renamed meanwhile, it takes the
// file along, whole or given up.
TEST_P(SaveEitherWay, ARenamedDirectoryTakesTheFileAlong)
{
    for (bool committed : {true, false}) {
        fs::create_directory(dir / "target");
        std::optional<NewFile> file(std::in_place);
        ASSERT_TRUE(file->create(dir / "target" / "out"));
        file->write("abc", 3);
        fs::rename(dir / "target", dir / "moved");
        EXPECT_TRUE(!committed || file->commit());
        file.reset();
        std::vector<fs::path> moved(fs::directory_iterator(dir / "moved"), {});
        EXPECT_EQ(moved, committed ? std::vector<fs::path>{dir / "moved" / "out"}
                                   : std::vector<fs::path>{});
        EXPECT_EQ(Contents(dir / "moved" / "out"), committed ? "abc" : "");
        EXPECT_EQ(Left(), std::vector<fs::path>{dir / "moved"});
        fs::remove_all(dir / "moved");
    }
}

TEST_P(SaveEitherWay, TheDirectoryIsFlushedAfterTheNameIsTaken)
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
    EXPECT_EQ(Left(), std::vector<fs::path>{dir / "out"});
}

INSTANTIATE_TEST_SUITE_P(Ways, SaveEitherWay, ::testing::Values(false, true),
                         [](const auto& way) { return way.param ? "Temporary" : "Unnamed"; });

// Where rename cannot refuse to replace, and where there are no hard links
// either, a file still takes its name whole and never replaces one.
TEST_F(Save, ANewFileTakesItsNameWithoutNoReplaceAndWithoutLinks)
{
    struct Case {
        bool no_links;
        const char* name;
    } cases[] = {{false, "linked"}, {true, "created"}};
    for (auto& c : cases) {
        Seam.no_tmpfile = true;
        Seam.no_noreplace = true;
        Seam.no_links = c.no_links;
        fs::path out = dir / c.name;
        NewFile file;
        ASSERT_TRUE(file.create(out));
        file.write("abc", 3);
        EXPECT_TRUE(file.commit()) << c.name;
        EXPECT_EQ(Contents(out), "abc") << c.name;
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
    Seam.no_tmpfile = true;
    Seam.no_noreplace = true;
    Seam.keep_temporary = true;
    NewFile file;
    ASSERT_TRUE(file.create(dir / "out"));
    file.write("abc", 3);
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(file.error, EIO);
    EXPECT_FALSE(fs::exists(dir / "out"));
    Seam.keep_temporary = false;
}

// The endings the program does not choose: exit on the way, and a signal
// that ends it; the temporary file goes with the program.
TEST_F(Save, ATemporaryFileGoesWithTheProgram)
{
    Seam.no_tmpfile = true;
    for (int sig : {0, SIGTERM}) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            InstallSignalHandlers();
            NewFile file;
            bool made = file.create(dir / "out") && file.write("part", 4);
            if (!made || Left().size() != 1) _exit(2);
            if (sig == 0) std::exit(3);
            raise(sig);
            _exit(4);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (sig == 0) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig;
        }
        EXPECT_TRUE(Left().empty()) << sig;
    }
}
