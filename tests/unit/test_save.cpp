#include "shell/save.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "net/fetch.h"
#include "screen_test.h"

namespace {

namespace fs = std::filesystem;

void HoldResource(const std::string& bytes, size_t capacity = 1024)
{
    FileBuffer.renew(capacity);
    std::memcpy(FileBuffer.data(), bytes.data(), bytes.size());
    FileSize = int64_t(bytes.size());
}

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

TEST_F(Save, WritesBytesOneToFileSizeUnchanged)
{
    const std::string cases[] = {"", std::string("a\0b\r\n\x0d\x0a\xff", 8), "x"};
    for (const std::string& bytes : cases) {
        HoldResource(bytes + "beyond");  // bytes above FileSize are never written
        FileSize = int64_t(bytes.size());
        fs::path out = dir / ("out" + std::to_string(bytes.size()));
        EXPECT_FALSE(SaveBufferToFile(out));
        EXPECT_EQ(Contents(out), bytes);
    }
}

TEST_F(Save, RefusesNamesItCannotCreateAndLeavesNothing)
{
    HoldResource("data");
    std::ofstream(dir / "taken") << "someone else's";
    fs::create_directory(dir / "sub");
    EXPECT_TRUE(SaveBufferToFile(dir / "missing" / "out"));
    EXPECT_TRUE(SaveBufferToFile(dir / "sub"));
    EXPECT_TRUE(SaveBufferToFile(dir / "taken"));  // never truncated
    EXPECT_EQ(Contents(dir / "taken"), "someone else's");
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(Save, FileSizeBeyondTheArrayEndsTheProgram)
{
    UseScreen(80, 25);
    HoldResource("abc");
    FileSize = 1025;
    EXPECT_EXIT(SaveBufferToFile(dir / "out"), ::testing::ExitedWithCode(1), "");
    EXPECT_FALSE(fs::exists(dir / "out"));
}
