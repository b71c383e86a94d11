// server.config: which lines set what, which are skipped and why, and what a file that is no text
// file does; read from a real file in a temporary folder.
#include "engine/log.h"
#include "game/startup/server_settings_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace qs::game {
namespace {

struct Expect {
    bool serverMode = false;
    float islandSize = -1;  // -1: not set by the file
    float cannibals = -1;
    std::size_t notes = 0;  // lines skipped with a note
};

float Option(const ServerSettingsFile& f, const char* preference) { return f.WorldOption(preference).value_or(-1); }

TEST(ServerSettingsFile, LinesAreReadByTheirKeyWithoutRegardToCaseAndLaterLinesWin) {
    struct Case {
        const char* name;
        std::string text;
        Expect expect;
    } cases[] = {
        {"serverMode=0 asks for server mode", "serverMode=0\n", {true}},
        {"any integer asks for it", "  SERVERMODE =  -17 \n", {true}},
        {"a value that is no number does not", "serverMode=yes\n", {false, -1, -1, 1}},
        {"upper case, blanks round the sign", "ISLANDSIZE = 2\n", {false, 2}},
        {"a word is skipped", "islandSize=big\n", {false, -1, -1, 1}},
        {"a repeated key: the later line", "islandSize=0\ncannibalsAmount=2\nislandSize=1\n", {false, 1, 2}},
        {"text after a second '=' is ignored", "islandSize=2=7\n", {false, 2}},
        {"out of the option's range", "islandSize=3\ncannibalsAmount=-1\n", {false, -1, -1, 2}},
        {"beyond 32 bits", "islandSize=4294967298\n", {false, -1, -1, 1}},
        {"unknown keys, blanks and notes", "\n# a note\nport=7777\nno equals sign\n", {}},
        {"Windows line ends and a byte-order mark", "\xEF\xBB\xBFserverMode=1\r\nislandSize=2\r\n", {true, 2}},
        {"control bytes", std::string("islandSize=2\x01\nserverMode=1\n"), {true, -1, -1, 1}},
        {"an overlong line", std::string(ServerSettingsFile::MAX_LINE, ' ') + "islandSize=2\nserverMode=1\n", {true, -1, -1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ServerSettingsFile f = ServerSettingsFile::Parse(c.text, "/srv/server.config");
        EXPECT_TRUE(f.found);
        EXPECT_EQ(f.serverMode, c.expect.serverMode);
        EXPECT_EQ(Option(f, "IslandSize"), c.expect.islandSize);
        EXPECT_EQ(Option(f, "Cannibal"), c.expect.cannibals);
        EXPECT_EQ(f.notes.size(), c.expect.notes);
    }
}

TEST(ServerSettingsFile, ASkippedLineSaysWhereAndWhy) {
    const ServerSettingsFile f = ServerSettingsFile::Parse("serverMode=1\nislandSize=big\nislandSize=9\n", "/srv/server.config");
    ASSERT_EQ(f.notes.size(), 2u);
    EXPECT_EQ(f.notes[0].text, "/srv/server.config:2: skipped: 'big' is not a whole number from -2147483648 to 2147483647");
    EXPECT_EQ(f.notes[1].text, "/srv/server.config:3: skipped: islandSize must be from 0 to 2, not 9");
    Log log("test", false);
    LogCapture capture;
    capture.AttachTo(log);
    f.LogTo(log, "Showing main menu...");
    EXPECT_EQ(capture.Count(LogLevel::Info, "Loading server settings from /srv/server.config"), 1);
    EXPECT_EQ(capture.CountContaining(LogLevel::Warning, "skipped"), 2);
}

TEST(ServerSettingsFile, AFileOfJunkIsSkippedLineByLineAndReadOnlyAsFarAsTheLimit) {
    test::TempDir dir;
    const std::string path = ServerSettingsFile::PathIn(dir.str());
    {
        std::ofstream out(path, std::ios::binary);
        out << "serverMode=1\n";
        for (int i = 0; i < 100; ++i) out << std::string(40, '\0') << '\n';
        out << std::string(ServerSettingsFile::MAX_BYTES, 'x') << "\nislandSize=2\n";
    }
    const ServerSettingsFile f = ServerSettingsFile::Read(path);
    EXPECT_TRUE(f.found);
    EXPECT_TRUE(f.serverMode);
    EXPECT_FALSE(f.WorldOption("IslandSize")) << "beyond the limit, nothing is read";
    // The junk is told a few lines at a time, then counted, and the cut is told.
    EXPECT_EQ(f.notes.size(), ServerSettingsFile::MAX_NOTES + 2);
    EXPECT_NE(f.notes.back().text.find("only its first 65536 bytes are read"), std::string::npos) << f.notes.back().text;
}

TEST(ServerSettingsFile, AMissingFileIsToldAndAFolderOfThatNameIsNoFile) {
    test::TempDir dir;
    const std::string path = ServerSettingsFile::PathIn(dir.str());
    Log log("test", false);
    LogCapture capture;
    capture.AttachTo(log);
    ServerSettingsFile::Read(path).LogTo(log, "Showing main menu...");
    EXPECT_EQ(capture.Count(LogLevel::Info, "No server settings file found at " + path + ". Showing main menu..."), 1);
    std::filesystem::create_directory(path);
    const ServerSettingsFile folder = ServerSettingsFile::Read(path);
    EXPECT_FALSE(folder.found);
    ASSERT_EQ(folder.notes.size(), 1u);
    EXPECT_NE(folder.notes[0].text.find("not a regular file"), std::string::npos);
}

}  // namespace
}  // namespace qs::game
