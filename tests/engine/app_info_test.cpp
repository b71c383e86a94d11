// Application information: version, system language mapping, reachability from an interface
// list, link opening without a shell, and the configured store link.
#include "engine/app_info.h"
#include "support/runtime_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qs {
namespace {

// Calls AppInfo's static functions with fixed inputs: locale strings, environment variables,
// interface lists built by hand, and links. The link tests put a small shell script in a temporary
// directory in place of the system's opener. The script writes what it was given to a file, and
// the test reads that file as soon as the call returns, so the script must have finished by then.
// The expected platform name and the use of /proc tie these tests to Linux.
TEST(AppInfo, VersionAndPlatform) {
    EXPECT_EQ(AppInfo::Version(), QS_VERSION);
    EXPECT_EQ(AppInfo::Platform(), "Linux");
}

TEST(AppInfo, LanguageFromLocale) {
    // The language code at the front decides, in either letter case. Region, encoding and modifier
    // are ignored, so pt_BR.utf8 gives plain Portuguese and de_DE@euro gives German. C and POSIX
    // name no language and give Unknown, as an unlisted code does.
    const std::pair<const char*, const char*> cases[] = {
        {"ru_RU.UTF-8", "Russian"}, {"en_US", "English"},      {"en", "English"},      {"be_BY.UTF-8", "Belarusian"},
        {"de_DE@euro", "German"},   {"pt_BR.utf8", "Portuguese"}, {"uk_UA", "Ukrainian"}, {"FR_fr", "French"},
        {"nb_NO", "Norwegian"},     {"C", "Unknown"},          {"POSIX", "Unknown"},   {"C.UTF-8", "Unknown"},
        {"xx_YY", "Unknown"},       {"", "Unknown"},
    };
    for (const auto& [locale, name] : cases) EXPECT_EQ(AppInfo::LanguageFromLocale(locale), name) << locale;
}

TEST(AppInfo, SystemLanguageReadsLcAllThenLcMessagesThenLang) {
    // Each test case runs in its own process, so changing the environment here is contained.
    setenv("LANG", "en_US.UTF-8", 1);
    // All three variables name different languages, so each answer below shows which one was read.
    // Every later step takes away the variable that won before.
    setenv("LC_MESSAGES", "de_DE.UTF-8", 1);
    setenv("LC_ALL", "ru_RU.UTF-8", 1);
    EXPECT_EQ(AppInfo::SystemLanguage(), "Russian");
    // An empty LC_ALL counts as not set: the answer comes from LC_MESSAGES and is German, not the
    // Unknown that an empty locale gives.
    setenv("LC_ALL", "", 1);
    EXPECT_EQ(AppInfo::SystemLanguage(), "German");
    unsetenv("LC_MESSAGES");
    EXPECT_EQ(AppInfo::SystemLanguage(), "English");
    unsetenv("LANG");
    EXPECT_EQ(AppInfo::SystemLanguage(), "Unknown");
}

TEST(AppInfo, ReachabilityNeedsAnInterfaceBeyondLoopback) {
    sockaddr_in loop{}, lan{};
    loop.sin_family = lan.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &loop.sin_addr);
    inet_pton(AF_INET, "192.168.1.20", &lan.sin_addr);
    sockaddr_in6 linkLocal{};
    linkLocal.sin6_family = AF_INET6;
    inet_pton(AF_INET6, "fe80::1", &linkLocal.sin6_addr);

    // The list nodes live on the stack and are linked by hand as lo, eth, wlan. Zero
    // initialisation leaves wlan.ifa_next null, which ends the list.
    ifaddrs lo{}, eth{}, wlan{};
    lo.ifa_flags = IFF_UP | IFF_LOOPBACK;
    lo.ifa_addr = reinterpret_cast<sockaddr*>(&loop);
    eth.ifa_flags = IFF_UP;
    // This interface is up and is not loopback, but its one address is link-local (fe80::), which
    // does not count as reachable.
    eth.ifa_addr = reinterpret_cast<sockaddr*>(&linkLocal);
    wlan.ifa_flags = 0;  // down
    wlan.ifa_addr = reinterpret_cast<sockaddr*>(&lan);
    lo.ifa_next = &eth;
    eth.ifa_next = &wlan;
    EXPECT_EQ(AppInfo::ReachabilityOf(&lo), NetworkReachability::NotReachable);
    // Only this flag changes between the two answers, so the interface being down was all that
    // kept its LAN address from counting.
    wlan.ifa_flags = IFF_UP;
    EXPECT_EQ(AppInfo::ReachabilityOf(&lo), NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_EQ(AppInfo::ReachabilityOf(nullptr), NetworkReachability::NotReachable);
}

TEST(AppInfo, OnlyWebLinksAreOpenedAndTheOpenerGetsThemAsOneArgument) {
    // Each entry breaks one or more rules: another scheme, no host, a space or line break, a
    // leading dash that a program could take for an option, or nothing at all.
    for (const char* bad : {"market://details?id=com.quarrystead", "file:///etc/passwd", "javascript:alert(1)",
                            "http://", "https:///path", "http://a b", "-http://x", "http://x\n", "",
                            "https://x.org;rm -rf ~"})
        EXPECT_FALSE(AppInfo::IsWebUrl(bad)) << bad;
    for (const char* good : {"https://play.google.com/store/apps/details?id=com.quarrystead", "HTTP://example.org"})
        EXPECT_TRUE(AppInfo::IsWebUrl(good)) << good;

    test::TempDir dir;
    auto opener = dir.path() / "opener.sh";
    auto out = dir.path() / "args.txt";
    // The script writes the argument count and then each argument, all followed by a bar, so a
    // single argument u gives "1|u|". Its second line lists the descriptors open in the script's
    // own shell, whose process id is $$.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << out.string() << "'\n"
                          << "ls /proc/$$/fd > '" << out.string() << ".fds'\n";
    chmod(opener.c_str(), 0755);
    test::TestRuntime rt;
    // A descriptor the game holds open without close-on-exec, as a socket would be.
    int held = open("/dev/null", O_RDONLY);
    // Numbers 0 to 2 are the standard streams, which the opener has anyway. A lower number here
    // would make the descriptor check below fail for the wrong reason.
    ASSERT_GE(held, 3);
    LinkOpenerSettings settings{opener.string(), true};
    // A shell would act on the ampersand, the $( ), the quotes, the backtick and the semicolon.
    // The link must arrive byte for byte.
    const std::string url = "https://example.org/a?b=1&c=$(id)'\"`;";
    EXPECT_TRUE(AppInfo::OpenUrl(url, rt->log(), settings));
    std::stringstream args;
    args << std::ifstream(out).rdbuf();
    EXPECT_EQ(args.str(), "1|" + url + "|") << "no shell between us and the opener";
    std::ifstream fds(out.string() + ".fds");
    int listed = 0;
    for (std::string fd; fds >> fd; ++listed) EXPECT_NE(std::stoi(fd), held) << "the opener inherited our descriptor";
    // Without this lower bound an empty or absent listing would pass the loop above unnoticed.
    EXPECT_GE(listed, 3) << "the opener's own descriptors were listed";
    close(held);

    EXPECT_FALSE(AppInfo::OpenUrl("market://details?id=com.quarrystead", rt->log(), settings));
    EXPECT_TRUE(rt.log.Contains("refused 'market://details?id=com.quarrystead'"));
    // The link is a good one this time, so the failure comes from starting the program and not
    // from the link check.
    settings.program = (dir.path() / "missing-opener").string();
    EXPECT_FALSE(AppInfo::OpenUrl("https://example.org", rt->log(), settings));
    EXPECT_TRUE(rt.log.Contains("cannot start"));
}

// An opener that records the one link it was given.
struct RecordingOpener {
    // Appends with >>, so a link opened twice would show up twice in the record.
    RecordingOpener() {
        std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" >> '" << record.string() << "'\n";
        chmod(script.c_str(), 0755);
    }
    // Before the first opening the record does not exist, nothing is copied, and the result is an
    // empty string.
    std::string Opened() const {
        std::stringstream s;
        s << std::ifstream(record).rdbuf();
        return s.str();
    }
    LinkOpenerSettings settings() const { return {script.string(), true}; }

    // Must stay above script and record: members are initialised in declaration order, and both
    // paths are built from dir.
    test::TempDir dir;
    std::filesystem::path script = dir.path() / "opener.sh", record = dir.path() / "opened.txt";
};

TEST(AppInfo, StoreLinkIsOpenedOnlyOnceConfiguredAndPerRuntime) {
    RecordingOpener opener;
    test::TestRuntime rt("client"), other("other");

    EXPECT_FALSE(AppInfo::OpenStoreLink(*rt, opener.settings()));
    EXPECT_EQ(rt.log.Count(LogLevel::Info, "No store link is configured; nothing to open"), 1);
    EXPECT_EQ(opener.Opened(), "");

    const std::string store = "https://store.example.org/app/quarrystead";
    EXPECT_TRUE(AppInfo::SetStoreLink(*rt, store));
    // Links the safe opener would refuse are refused as settings too, and keep the one set before.
    for (const char* bad : {"market://details?id=com.quarrystead", "https://x.org/a b", ""}) {
        EXPECT_FALSE(AppInfo::SetStoreLink(*rt, bad)) << bad;
        EXPECT_EQ(rt.log.Count(LogLevel::Warning, std::string("Store link '") + bad +
                                                      "' refused: it must be an http or https link"),
                  1);
    }
    EXPECT_EQ(AppInfo::StoreLink(*rt), store);
    EXPECT_TRUE(AppInfo::OpenStoreLink(*rt, opener.settings()));
    EXPECT_EQ(opener.Opened(), store);

    EXPECT_EQ(AppInfo::StoreLink(*other), "") << "another runtime has its own setting";
    EXPECT_FALSE(AppInfo::OpenStoreLink(*other, opener.settings()));
    // The record still holds one link, so the refused call on the other runtime did not start the
    // script.
    EXPECT_EQ(opener.Opened(), store);
}

}  // namespace
}  // namespace qs
