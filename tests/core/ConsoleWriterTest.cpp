// The console writer: lines gather until a tenth of a second has passed since the last flush,
// on the layer's clock, which the test sets; and the UTF-8 form of Windows-1252 text.
#include "core/ConsoleWriter.h"

#include "platform/TestHooks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace {

uint64_t s_nNowMs = 0;

uint64_t testClock() {
    return s_nNowMs;
}

class ConsoleWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        _pPreviousClock = g_PlatformHooks.pfnMonotonicMs;
        g_PlatformHooks.pfnMonotonicMs = &testClock;
        s_nNowMs = 1000;
        _pStream = tmpfile();
        ASSERT_NE(_pStream, nullptr);
        setvbuf(_pStream, nullptr, _IOFBF, 65536);
    }
    void TearDown() override {
        fclose(_pStream);
        g_PlatformHooks.pfnMonotonicMs = _pPreviousClock;
    }
    // What has reached the file, not what waits in the stream's buffer.
    long long flushedBytes() const {
        struct stat st;
        fstat(fileno(_pStream), &st);
        return static_cast<long long>(st.st_size);
    }
    std::string written() {
        fflush(_pStream);
        rewind(_pStream);
        std::string sText;
        for (int c = fgetc(_pStream); c != EOF; c = fgetc(_pStream)) {
            sText += static_cast<char>(c);
        }
        return sText;
    }

    FILE* _pStream = nullptr;
    uint64_t (*_pPreviousClock)() = nullptr;
};

TEST_F(ConsoleWriterTest, LinesGatherUntilATenthOfASecondHasPassed) {
#if defined(_WIN32)
    GTEST_SKIP() << "the real Windows clock has no test hook";
#endif
    CConsoleWriter writer;
    writer.Open(_pStream, false);
    writer.Write("one\n");
    s_nNowMs += CConsoleWriter::FLUSH_MS - 1;
    writer.Write("two\n");
    EXPECT_EQ(flushedBytes(), 0);
    s_nNowMs += 1;
    writer.Write("three\n");
    EXPECT_EQ(flushedBytes(), 14);
    writer.Write("four\n");
    EXPECT_EQ(flushedBytes(), 14);
    // A line after a quiet tenth of a second shows at once.
    s_nNowMs += 5 * CConsoleWriter::FLUSH_MS;
    writer.Write("five\n");
    EXPECT_EQ(flushedBytes(), 24);
    EXPECT_EQ(written(), "one\ntwo\nthree\nfour\nfive\n");
}

TEST_F(ConsoleWriterTest, Utf8FormOfEveryByte) {
    CConsoleWriter writer;
    writer.Open(_pStream, true);
    writer.Write("Caf\xE9 \x80 \x81 \x9F\xFF plain\n");
    EXPECT_EQ(written(), "Caf\xC3\xA9 \xE2\x82\xAC \xC2\x81 \xC5\xB8\xC3\xBF plain\n");
}

TEST_F(ConsoleWriterTest, LongTextIsConvertedWhole) {
    CConsoleWriter writer;
    writer.Open(_pStream, true);
    const std::string sText(3000, '\xE9');
    writer.Write(sText.c_str());
    std::string sExpected;
    for (size_t i = 0; i < sText.size(); ++i) {
        sExpected += "\xC3\xA9";
    }
    EXPECT_EQ(written(), sExpected);
}

// ASCII runs are copied whole, high bytes converted one by one: runs of every length around
// the writer's 1 KB chunk, between and after high bytes, come out as converted byte by byte.
TEST_F(ConsoleWriterTest, AsciiRunsAroundTheChunkSizeBetweenHighBytes) {
    CConsoleWriter writer;
    writer.Open(_pStream, true);
    std::string sText;
    std::string sExpected;
    for (size_t nRun : {0, 1, 1019, 1020, 1021, 1023, 1024, 1025, 2049, 3}) {
        sText += std::string(nRun, 'a') + "\x80";
        sExpected += std::string(nRun, 'a') + "\xE2\x82\xAC";
    }
    sText += std::string(1500, 'z');
    sExpected += std::string(1500, 'z');
    writer.Write(sText.c_str());
    EXPECT_EQ(written(), sExpected);
}

TEST_F(ConsoleWriterTest, BytesAsTheyStandWithoutUtf8) {
    CConsoleWriter writer;
    writer.Open(_pStream, false);
    writer.Write("Caf\xE9\n");
    EXPECT_EQ(written(), "Caf\xE9\n");
}

}  // namespace
