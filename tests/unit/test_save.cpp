#include "shell/save.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>


namespace {

namespace fs = std::filesystem;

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
        char pattern[] = "/tmp/tm-save-XXXXXX";
        dir = mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

}  // namespace

TEST_F(Save, ANewFileHoldsTheBytesUnchanged)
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
        EXPECT_EQ(Contents(beside[0]), "abc");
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
        EXPECT_FALSE(file.write("x", 1));
        EXPECT_FALSE(file.commit());
    }
    std::vector<fs::path> left(fs::directory_iterator(dir), {});
    EXPECT_EQ(left, std::vector<fs::path>{dir / "plain"});
}

TEST_F(Save, ANewFileHasTheModeOfAnyNewFile)
{
    mode_t mask = umask(022);
    NewFile file;
    ASSERT_TRUE(file.create(dir / "out"));
    ASSERT_TRUE(file.commit());
    umask(mask);
    EXPECT_EQ(fs::status(dir / "out").permissions(), fs::perms(0644));
}
