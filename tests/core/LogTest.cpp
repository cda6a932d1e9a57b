// Log channels: console echo, debugger output, the timestamped log file, cutting long texts.
#include "core/Log.h"
#include "core/LogStamp.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace {

// Runs each test inside a scratch folder, since the log file lives in "logs/" there.
class LogTest : public ::testing::Test {
protected:
    void TearDown() override {
        CLog::CloseAll();
    }
    // The one file in "logs/", read after a flush.
    std::string logText() {
        CLog::FlushAll();
        for (const auto& entry : std::filesystem::directory_iterator(_scratch.path() + "/logs")) {
            _sLogName = entry.path().filename().string();
            return readWholeFile(entry.path().string());
        }
        return "";
    }

    ScratchWorkDir _scratch;
    std::string _sLogName;
};

const std::string TIMESTAMP = "[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}  ";

// The log file is a text file: its line ends are the system's own.
#if defined(_WIN32)
const std::string FILE_LINE_END = "\r\n";
#else
const std::string FILE_LINE_END = "\n";
#endif

TEST_F(LogTest, ConsolePrintReachesConsoleDebuggerAndTimestampedFile) {
    ASSERT_EQ(CLog::OpenLogFile(), 0);
    OutputCapture capture;
    ConsolePrint("%d keys loaded", 3);
    EXPECT_EQ(capture.console(), "3 keys loaded\n");
    EXPECT_EQ(capture.debug(), "3 keys loaded\n");
    const std::string sLog = logText();
    EXPECT_TRUE(std::regex_match(sLog, std::regex(TIMESTAMP + "3 keys loaded" + FILE_LINE_END)))
        << sLog;
    EXPECT_TRUE(std::regex_match(_sLogName, std::regex("tevtool_[^A-Z]*\\.log"))) << _sLogName;
}

TEST_F(LogTest, EachLineOfATextIsOneLogLine) {
    ASSERT_EQ(CLog::OpenLogFile(), 0);
    OutputCapture capture;
    ConsolePrint("one\ntwo\nthree");
    ConsolePrint("ends with a feed\n");
    ConsolePrint("%s", "");
    EXPECT_EQ(capture.console(), "one\ntwo\nthree\nends with a feed\n");
    const std::string sStamp = TIMESTAMP;
    const std::string& sEnd = FILE_LINE_END;
    EXPECT_TRUE(std::regex_match(
        logText(), std::regex(sStamp + "one" + sEnd + sStamp + "two" + sEnd + sStamp + "three" +
                              sEnd + sStamp + "ends with a feed" + sEnd + sStamp + sEnd)))
        << logText();
}

uint64_t frozenTick() {
    return 5000;
}

// While the tick stands still the clock is not read again: every line has the same stamp.
TEST_F(LogTest, LinesWithinOneTickShareTheirTimestamp) {
#if defined(_WIN32)
    GTEST_SKIP() << "the real Windows clock has no test hook";
#endif
    ASSERT_EQ(CLog::OpenLogFile(), 0);
    uint64_t (*pPrevious)() = g_PlatformHooks.pfnMonotonicMs;
    g_PlatformHooks.pfnMonotonicMs = &frozenTick;
    for (int i = 0; i < 200; ++i) {
        ConsolePrint("line %d", i);
    }
    g_PlatformHooks.pfnMonotonicMs = pPrevious;
    const std::string sLog = logText();
    const std::string sFirstStamp = sLog.substr(0, 25);
    size_t nLines = 0;
    for (size_t i = 0; i < sLog.size(); i = sLog.find('\n', i) + 1) {
        EXPECT_EQ(sLog.substr(i, 25), sFirstStamp);
        ++nLines;
    }
    EXPECT_EQ(nLines, 200u);
}

TEST_F(LogTest, ErrorPrintCarriesTheErrorWord) {
    OutputCapture capture;
    ConsoleLog.PrintError("Failed to read '%s'!\n", "AMERICAN");
    EXPECT_EQ(capture.console(), " Error: Failed to read 'AMERICAN'!\n");
}

TEST_F(LogTest, ReopeningEmptiesTheFileAndClosedChannelsReachOnlyTheDebugger) {
    ASSERT_EQ(CLog::OpenLogFile(), 0);
    ConsolePrint("first run");
    ASSERT_EQ(CLog::OpenLogFile(), 0);
    ConsolePrint("second run");
    EXPECT_EQ(logText().find("first run"), std::string::npos);
    EXPECT_NE(logText().find("second run"), std::string::npos);

    CLog::CloseAll();
    OutputCapture capture;
    ConsoleLog.SetEcho(nullptr);
    ConsolePrint("after close");
    EXPECT_EQ(capture.console(), "");
    EXPECT_EQ(capture.debug(), "after close\n");
    EXPECT_EQ(logText().find("after close"), std::string::npos);
}

TEST_F(LogTest, DebugLogReachesNeitherConsoleNorFile) {
    ASSERT_EQ(CLog::OpenLogFile(), 0);
    OutputCapture capture;
    DebugLog.Printf("developer note %d", 7);
    EXPECT_EQ(capture.console(), "");
    EXPECT_EQ(capture.debug(), "developer note 7\n");
    EXPECT_EQ(logText(), "");
}

TEST_F(LogTest, OverlongTextIsCutAndStillEndsItsLine) {
    OutputCapture capture;
    const std::string sLong(5000, 'x');
    ConsolePrint("%s", sLong.c_str());
    ConsoleLog.PrintError("%s", sLong.c_str());
    const std::string& sOut = capture.console();
    const size_t nFirstFeed = sOut.find('\n');
    ASSERT_NE(nFirstFeed, std::string::npos);
    EXPECT_EQ(nFirstFeed, 4094u);
    EXPECT_EQ(sOut.size(), 2 * 4095u);
    EXPECT_EQ(sOut.back(), '\n');
    EXPECT_EQ(sOut.compare(4095, 8, " Error: "), 0);
}

// The file's lines gather in a 64 KB buffer: lines of every length up to the longest, far
// more than it holds, reach the file whole and in order, and a flush leaves none behind.
TEST_F(LogTest, LinesPastTheFileBufferReachTheFileWholeAndInOrder) {
    ASSERT_EQ(CLog::OpenLogFile(), 0);
    OutputCapture capture;
    std::string sExpected;
    for (int i = 0; i < 300; ++i) {
        const std::string sLine = std::to_string(i) + std::string((i * 397) % 4000, 'a' + i % 26);
        ConsolePrint("%s", sLine.c_str());
        sExpected += sLine + "\n";
    }
    const std::string sLog = std::regex_replace(logText(), std::regex(TIMESTAMP), "");
    EXPECT_GT(sLog.size(), 2 * 65536u);
    EXPECT_EQ(std::regex_replace(sLog, std::regex(FILE_LINE_END), "\n"), sExpected);
}

// The stamp as the log's format gives it.
std::string printedStamp(const SYSTEMTIME& time) {
    char szStamp[64];
    snprintf(szStamp, sizeof(szStamp), "%04d/%02d/%02d %02d:%02d:%02d.%03d  ", time.wYear,
             time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond,
             time.wMilliseconds);
    return szStamp;
}

// Times in the order one stamp sees them: milliseconds within a second, each field changing
// alone, the clock going back, and fields wider than their least digits.
TEST(LogStampTest, EachStampReadsAsTheFormatGivesIt) {
    const SYSTEMTIME aTimes[] = {
        {2026, 12, 6, 12, 19, 54, 26, 0},   {2026, 12, 6, 12, 19, 54, 26, 7},
        {2026, 12, 6, 12, 19, 54, 26, 999}, {2026, 12, 6, 12, 19, 54, 27, 5},
        {2026, 12, 6, 12, 19, 55, 27, 5},   {2026, 12, 6, 12, 20, 55, 27, 5},
        {2026, 12, 6, 13, 20, 55, 27, 5},   {2026, 1, 6, 13, 20, 55, 27, 5},
        {2027, 1, 6, 13, 20, 55, 27, 5},    {2026, 12, 6, 12, 19, 54, 26, 80},
        {999, 1, 0, 1, 0, 0, 0, 1},         {65535, 65535, 0, 65535, 65535, 65535, 65535, 65535},
        {1601, 1, 1, 1, 0, 0, 0, 0},
    };
    CLogStamp stamp;
    for (const SYSTEMTIME& time : aTimes) {
        int nLength = -1;
        const std::string sStamp = stamp.Format(time, &nLength);
        EXPECT_EQ(sStamp, printedStamp(time));
        EXPECT_EQ(nLength, static_cast<int>(sStamp.size()));
    }
}

}  // namespace
