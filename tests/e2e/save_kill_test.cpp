// The dedicated server killed with SIGKILL while it writes a save, again and again: a bot keeps
// editing a world of 784 edited chunks so that the server saves one after another, each kill
// lands at a random moment once a save has begun writing into the file, and after every kill the
// file opens with the content of the last save the server committed (its number, and a world hash
// recomputed from its chunks equal to the one it logged); the next run continues from it.
// QS_SAVE_KILLS sets how many kills (the figure's run uses many).
#include "engine/log.h"
#include "support/big_save.h"
#include "support/free_port.h"
#include "support/process.h"
#include "support/served_world.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <thread>

namespace qs::test {
namespace {

using namespace std::chrono_literals;

// Breaks and puts back the block in front of it, twice a second, for two minutes.
std::string Editor() {
    std::string s = "wait 1\nlook 0 55\n";
    for (int i = 0; i < 240; ++i) s += "destroy\nwait 0.25\nplace\nwait 0.25\n";
    return s;
}

struct Committed {
    std::uint64_t number = 0;
    std::string hash;
};

// The last save the server said it committed.
Committed LastCommitted(const std::string& output) {
    Committed c;
    static const std::regex line("World saved as 'default' \\(save (\\d+)\\): \\d+ modified chunks, hash ([0-9a-f]{16})");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator(); ++it)
        c = {std::stoull((*it)[1].str()), (*it)[2].str()};
    return c;
}

// Bytes in the save's write-ahead log: more than none while a save writes, until its commit is
// folded back into the file.
std::uintmax_t LogBytes(const std::string& path) {
    std::error_code ec;
    const std::uintmax_t n = std::filesystem::file_size(path + "-wal", ec);
    return ec ? 0 : n;
}

TEST(SaveKill, EveryKillDuringASaveLeavesTheLastCommittedSave) {
    const int kills = std::getenv("QS_SAVE_KILLS") ? std::atoi(std::getenv("QS_SAVE_KILLS")) : 3;
    TempDir dir;
    Log log("content", false);
    const auto content = voxel::ContentCatalogue::LoadFolder(std::string(QS_SOURCE_DIR) + "/assets/voxel", log);
    const std::string path = dir.str() + "/served/saves/default.qsworld";
    WriteBigSave(path, 28, 4321, *content);
    const std::string script = dir.str() + "/editor.bot";
    std::ofstream(script) << Editor();
    std::mt19937 rng(20270104);

    int insideTransaction = 0, lastCommittedOpened = 0;
    std::uint64_t previous = 1;
    for (int k = 0; k < kills; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k + 1));
        ServedWorld served("quarrystead-server",
                           {"--data-dir", dir.str() + "/served", "--port", "0", "--save-interval", "0.05", "--threads", "2",
                            "--discovery-port", FreeUdpPortText(), "--discovery-address", "127.255.255.255"});
        ASSERT_FALSE(served.address().empty()) << served.Output();
        ChildProcess bot("quarrystead", {"--headless", "--connect", served.address(), "--bot", script, "--threads", "1",
                                         "--data-dir", dir.str() + "/bot", "--exit-after", "150"});
        // A save of the bot's edits committed first, so that each run adds one.
        const auto saves = [&] { return LastCommitted(served.Output()).number; };
        for (int i = 0; i < 2400 && saves() <= previous; ++i) std::this_thread::sleep_for(50ms);
        ASSERT_GT(saves(), previous) << served.Output();
        // The next save, once it writes into the file: its transaction fills the log.
        for (int i = 0; i < 120000 && LogBytes(path) == 0; ++i) std::this_thread::sleep_for(1ms);
        ASSERT_GT(LogBytes(path), 0u) << "no save began writing";
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 60000)(rng)));
        served.process().Signal(SIGKILL);
        ASSERT_EQ(served.process().Wait(30s), 128 + SIGKILL);
        bot.Signal(SIGKILL);
        bot.Wait(30s);

        if (LogBytes(path) > 0) ++insideTransaction;
        const Committed logged = LastCommitted(served.Output());
        std::uint64_t hash = 0;
        voxel::SaveMeta meta;
        std::string error;
        ASSERT_TRUE(HashOfSave(path, *content, hash, meta, error)) << error;
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
        EXPECT_EQ(meta["contentHash"], hex) << "the file's chunks are not the save it says it is";
        const std::uint64_t number = std::stoull(meta["saveNumber"]);
        // The last one logged, or one committed in the instant before the kill whose line never came.
        const bool last = (number == logged.number && meta["contentHash"] == logged.hash) || number == logged.number + 1;
        EXPECT_TRUE(last) << "the file holds save " << number << ", the server last committed " << logged.number;
        lastCommittedOpened += last && meta["contentHash"] == hex;
        previous = number;
    }
    std::printf("SIGKILL during saves: %d kills, %d inside a save's transaction, %d opened with their last committed "
                "content\n", kills, insideTransaction, lastCommittedOpened);
    EXPECT_EQ(lastCommittedOpened, kills);
    EXPECT_GT(insideTransaction, 0) << "no kill met a save being written: the test tested nothing";

    // The next run continues the last save.
    ServedWorld again("quarrystead-server", {"--data-dir", dir.str() + "/served", "--port", "0", "--discovery-port",
                                             FreeUdpPortText(), "--discovery-address", "127.255.255.255"});
    ASSERT_TRUE(again.WaitForWorld()) << again.Output();
    EXPECT_TRUE(again.process().WaitForOutput("Save 'default' loaded: 78", 60s)) << again.Output();
    EXPECT_EQ(again.Stop(), 0);
}

}  // namespace
}  // namespace qs::test
