// File helpers: opens with error codes, the current directory, and the line reader.
#include "core/FileAccess.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>


namespace {

// Each test runs inside its own scratch folder, which is the process's working folder.
class FileAccessTest : public ::testing::Test {
protected:
    // Reads every line of a file with readTextLine: the lengths and the texts.
    void readAllLines(const std::string& sContent, std::vector<UInt32>* paLengths,
                      std::vector<std::string>* paLines) {
        writeWholeFile("lines.txt", sContent);
        HANDLE hFile = _INVALID_HANDLE;
        ASSERT_EQ(openFileHandle(&hFile, "lines.txt", FILE_MODE_READ), 0u);
        char szLine[256];
        // At most 100 lines are read, which is enough for every case here.
        for (int i = 0; i < 100; ++i) {
            // The buffer is filled with 'x' so that any byte readTextLine leaves unwritten would
            // show.
            memset(szLine, 'x', sizeof(szLine));
            const UInt32 nLength = readTextLine(hFile, szLine);
            // Every call leaves the last byte zero, even after a short line.
            EXPECT_EQ(szLine[255], '\0');
            // A length of 0 marks the end, with an empty text in the buffer.
            if (nLength == 0) {
                EXPECT_EQ(szLine[0], '\0');
                break;
            }
            paLengths->push_back(nLength);
            paLines->push_back(szLine);
        }
        CloseHandle(hFile);
    }

    ScratchWorkDir _scratch;
};

TEST_F(FileAccessTest, MissingFileGivesErrorAndNullHandle) {
    // The handle starts at a value that is not invalid, to show that a failed open sets it back to
    // the invalid handle.
    HANDLE hFile = reinterpret_cast<HANDLE>(0x1234);
    EXPECT_EQ(openFileHandle(&hFile, "missing.txt", FILE_MODE_READ),
              static_cast<UInt32>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(hFile, _INVALID_HANDLE);
    // Opening to read never creates the file.
    EXPECT_FALSE(fileExists("missing.txt"));
}

TEST_F(FileAccessTest, WriteModeCreatesAndEmptiesAndExcludesOtherWriters) {
    writeWholeFile("data.bin", "old content");
    HANDLE hWriter = _INVALID_HANDLE;
    // Opening to write empties a file that already has content.
    ASSERT_EQ(openFileHandle(&hWriter, "data.bin", FILE_MODE_WRITE), 0u);
    ASSERT_NE(hWriter, _INVALID_HANDLE);
    EXPECT_EQ(readWholeFile("data.bin"), "");

    HANDLE hOther = _INVALID_HANDLE;
    // While one writer holds the file, a second writer is refused with a sharing violation and
    // gets the invalid handle.
    EXPECT_EQ(openFileHandle(&hOther, "data.bin", FILE_MODE_WRITE),
              static_cast<UInt32>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(hOther, _INVALID_HANDLE);
    CloseHandle(hWriter);

    HANDLE hReader = _INVALID_HANDLE;
    ASSERT_EQ(openFileHandle(&hReader, "data.bin", FILE_MODE_READ), 0u);
    // An open reader keeps writers out as well.
    EXPECT_EQ(openFileHandle(&hOther, "data.bin", FILE_MODE_WRITE),
              static_cast<UInt32>(ERROR_SHARING_VIOLATION));
    CloseHandle(hReader);

    // Write mode creates a file that is not there.
    ASSERT_EQ(openFileHandle(&hOther, "new.bin", FILE_MODE_WRITE), 0u);
    CloseHandle(hOther);
    EXPECT_TRUE(fileExists("new.bin"));
}

TEST_F(FileAccessTest, CurrentDirectoryGoesInFrontOfNames) {
    ASSERT_TRUE(makeFolder("AMERICAN"));
    writeWholeFile("AMERICAN/MAIN.txt", "in folder");
    writeWholeFile("MAIN.txt", "at top");

    OutputCapture capture;
    // Changing the directory is reported on the debug channel only, never on the console.
    EXPECT_TRUE(setCurrentDir("AMERICAN/"));
    EXPECT_EQ(capture.debug(), "++ directory changed to 'AMERICAN/' ++\n");
    EXPECT_EQ(capture.console(), "");
    HANDLE hFile = _INVALID_HANDLE;
    ASSERT_EQ(openFileHandle(&hFile, "MAIN.txt", FILE_MODE_READ), 0u);
    char szText[16] = {0};
    DWORD nRead = 0;
    ReadFile(hFile, szText, sizeof(szText) - 1, &nRead, nullptr);
    CloseHandle(hFile);
    EXPECT_STREQ(szText, "in folder");

    // An empty name puts names back at the top of the working folder.
    EXPECT_TRUE(setCurrentDir(""));
    ASSERT_EQ(openFileHandle(&hFile, "MAIN.txt", FILE_MODE_READ), 0u);
    memset(szText, 0, sizeof(szText));
    ReadFile(hFile, szText, sizeof(szText) - 1, &nRead, nullptr);
    CloseHandle(hFile);
    EXPECT_STREQ(szText, "at top");

    // A path taken as it stands ignores the current directory.
    EXPECT_TRUE(setCurrentDir("AMERICAN"));
    // The name without a trailing slash is also accepted, and openPathHandle still finds MAIN.txt
    // in the working folder.
    ASSERT_EQ(openPathHandle(&hFile, "MAIN.txt", FILE_MODE_READ), 0u);
    CloseHandle(hFile);
}

TEST_F(FileAccessTest, OverlongNamesAreRefusedWithoutOpeningAnything) {
    const std::string sLongDir(300, 'd');
    // After this refused 300-character name, opens by short name still fail with the range error
    // until setCurrentDir("") is called.
    EXPECT_FALSE(setCurrentDir(sLongDir.c_str()));
    writeWholeFile("MAIN.txt", "x");
    HANDLE hFile = _INVALID_HANDLE;
    EXPECT_EQ(openFileHandle(&hFile, "MAIN.txt", FILE_MODE_READ),
              static_cast<UInt32>(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_EQ(hFile, _INVALID_HANDLE);
    EXPECT_TRUE(setCurrentDir(""));
    EXPECT_EQ(openFileHandle(&hFile, "MAIN.txt", FILE_MODE_READ), 0u);
    CloseHandle(hFile);

    const std::string sLongPath(600, 'p');
    // A 600-character name is refused by both opens before anything is opened, so the handle stays
    // invalid.
    EXPECT_EQ(openPathHandle(&hFile, sLongPath.c_str(), FILE_MODE_WRITE),
              static_cast<UInt32>(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_EQ(openFileHandle(&hFile, sLongPath.c_str(), FILE_MODE_WRITE),
              static_cast<UInt32>(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_EQ(hFile, _INVALID_HANDLE);
}

TEST_F(FileAccessTest, ReadTextLineCases) {
    // The length counts the bytes of the line, line end included: "MAIN = T1\r\n" gives 11. A last
    // line without a feed counts one more than its 10 bytes, 11. A 300-byte line reports 301 but
    // keeps only 255 bytes of text.
    const struct {
        const char* pszName;
        std::string sContent;
        std::vector<UInt32> aLengths;
        std::vector<std::string> aLines;
    } aCases[] = {
        {"empty file", "", {}, {}},
        {"lines keep their ends", "MAIN = T1\r\n;c\n", {11, 3}, {"MAIN = T1\r\n", ";c\n"}},
        {"last line without a feed", "0123456789", {11}, {"0123456789"}},
        {"NUL at a line start ends the reading", std::string("a\n\0b\n", 5), {2}, {"a\n"}},
        {"long line kept to 255 bytes", std::string(300, 'L') + "\nnext\n", {301, 5},
         {std::string(255, 'L'), "next\n"}},
        {"line of exactly one chunk", std::string(127, 'c') + "\n", {128},
         {std::string(127, 'c') + "\n"}},
    };
    for (const auto& c : aCases) {
        std::vector<UInt32> aLengths;
        std::vector<std::string> aLines;
        readAllLines(c.sContent, &aLengths, &aLines);
        // The case name is printed with a failure, so it shows which case went wrong.
        EXPECT_EQ(aLengths, c.aLengths) << c.pszName;
        EXPECT_EQ(aLines, c.aLines) << c.pszName;
    }
}

}  // namespace
