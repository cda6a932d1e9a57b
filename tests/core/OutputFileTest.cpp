// Outputs replaced whole: what reaches the device before a move, and what a failure leaves.
#include "core/OutputFile.h"

#include "core/FileAccess.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

int s_nWrites = 0;             // writes and flushes to the device seen
int s_nFailedWrite = -1;       // the one that fails, or -1

DWORD countWrites(PlatformOp eOp) {
    if (eOp != PLATFORM_OP_WRITE) {
        return 0;
    }
    return s_nWrites++ == s_nFailedWrite ? ERROR_WRITE_FAULT : 0;
}

// Writes sContent through an output to "out.txt" with write s_nFailedWrite failing; the
// result of the commit.
bool writeOutput(const std::string& sContent) {
    OutputCapture output;
    COutputFile file;
    if (file.Open("out.txt", OUTPUT_PLAIN) != 0) {
        return false;
    }
    s_nWrites = 0;
    g_PlatformHooks.pfnFault = &countWrites;
    file.Writer().Write(sContent.data(), static_cast<UInt32>(sContent.size()));
    const bool bCommitted = file.Commit();
    g_PlatformHooks.pfnFault = nullptr;
    return bCommitted;
}

}  // namespace

// A file that replaces another waits for the device before the move, so a failed flush keeps
// the old file; a new file replaces nothing and makes no such wait. Either way the failure
// of the last write leaves no temporary file and no new target.
TEST(OutputFileTest, OnlyAReplacementWaitsForTheDeviceBeforeItsMove) {
    SKIP_WITHOUT_FAULT_HOOK();
    ScratchWorkDir scratch;
    const std::string sNew(100000, 'n');

    s_nFailedWrite = -1;
    ASSERT_TRUE(writeOutput(sNew));
    const int nNewFileWrites = s_nWrites;
    EXPECT_EQ(readWholeFile("out.txt"), sNew);

    writeWholeFile("out.txt", "old");
    ASSERT_TRUE(writeOutput(sNew));
    EXPECT_EQ(s_nWrites, nNewFileWrites + 1);

    writeWholeFile("out.txt", "old");
    s_nFailedWrite = s_nWrites - 1;
    EXPECT_FALSE(writeOutput(sNew));
    EXPECT_EQ(readWholeFile("out.txt"), "old");
    EXPECT_FALSE(fileExists("out.txt.tevtmp"));

    remove("out.txt");
    s_nFailedWrite = nNewFileWrites - 1;
    EXPECT_FALSE(writeOutput(sNew));
    EXPECT_FALSE(fileExists("out.txt"));
    EXPECT_FALSE(fileExists("out.txt.tevtmp"));
    s_nFailedWrite = -1;
}

// Whether a decompiled source that replaces sOld keeps sOld as a backup: only when the two
// differ beyond their date lines, wherever the difference stands in files of many reads.
TEST(OutputFileTest, ABackupIsKeptOnlyOfAFileThatDiffersBeyondItsDateLine) {
    ScratchWorkDir scratch;
    const std::string sDate = "{ Decompiled: 2026/01/02 03:04:05 }\r\n";
    const std::string sOtherDate = "{ Decompiled: 1999/12/31 23:59:59 and later }\r\n";
    std::string sBody;
    for (int i = 0; sBody.size() < 100000; ++i) {
        sBody += "[KEY" + std::to_string(i) + "]\r\nText " + std::to_string(i) + "\r\n\r\n";
    }
    std::string sChangedLate = sBody;
    sChangedLate[40000] = '#';
    std::string sChangedAtEnd = sBody;
    sChangedAtEnd.back() = '#';
    const struct {
        std::string sOld;
        std::string sNew;
        bool bBackup;
    } aCases[] = {
        {sDate + sBody, sDate + sBody, false},
        {sOtherDate + sBody, sDate + sBody, false},
        {"{ GENERAL TEXT }\r\n" + sOtherDate + sBody, "{ GENERAL TEXT }\r\n" + sDate + sBody, false},
        {sDate + sChangedLate, sDate + sBody, true},
        {sDate + sChangedAtEnd, sDate + sBody, true},
        {sDate + sBody + "x", sDate + sBody, true},
        {sDate + sBody, sDate + sBody + "x", true},
        {"{ GENERAL TEXT }\r\n" + sDate + sBody, sDate + sBody, true},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.sOld.substr(0, 60) + " / " + c.sNew.substr(0, 60));
        writeWholeFile("src.txt", c.sOld);
        OutputCapture output;
        COutputFile file;
        ASSERT_EQ(file.Open("src.txt", OUTPUT_KEEP_BACKUP), 0u);
        file.Writer().Write(c.sNew.data(), static_cast<UInt32>(c.sNew.size()));
        ASSERT_TRUE(file.Commit());
        EXPECT_EQ(readWholeFile("src.txt"), c.sNew);
        EXPECT_EQ(fileExists("src.txt.bak"), c.bBackup);
        if (c.bBackup) {
            EXPECT_EQ(readWholeFile("src.txt.bak"), c.sOld);
        }
        remove("src.txt.bak");
    }
}

namespace {

PlatformOp s_eFaultOp = PLATFORM_OP_COUNT;  // the kind of call that fails
int s_nFaultAt = 0;                          // which call of that kind, counting from 1
int s_nCalls = 0;                            // calls of that kind seen

DWORD failNthCall(PlatformOp eOp) {
    return eOp == s_eFaultOp && ++s_nCalls == s_nFaultAt ? ERROR_GEN_FAILURE : 0;
}

}  // namespace

// An old source that cannot be read to compare it is kept all the same, and the warning says
// that it could not be read, not that it differs.
TEST(OutputFileTest, AnOldSourceThatCannotBeReadIsKeptWithAWarningSayingSo) {
    SKIP_WITHOUT_FAULT_HOOK();
    ScratchWorkDir scratch;
    const std::string sOld = "{ Decompiled: 2026/01/02 03:04:05 }\r\n[OLD]\r\nold\r\n\r\n";
    const std::string sNew = "{ Decompiled: 2026/01/02 03:04:05 }\r\n[NEW]\r\nnew\r\n\r\n";
    // The first open, status query, sharing claim and read of the commit are the old file's.
    for (PlatformOp eOp : {PLATFORM_OP_OPEN, PLATFORM_OP_STAT, PLATFORM_OP_LOCK,
                           PLATFORM_OP_READ}) {
        SCOPED_TRACE(static_cast<int>(eOp));
        writeWholeFile("src.txt", sOld);
        OutputCapture output;
        COutputFile file;
        ASSERT_EQ(file.Open("src.txt", OUTPUT_KEEP_BACKUP), 0u);
        file.Writer().Write(sNew.data(), static_cast<UInt32>(sNew.size()));
        s_eFaultOp = eOp;
        s_nFaultAt = 1;
        s_nCalls = 0;
        g_PlatformHooks.pfnFault = &failNthCall;
        const bool bCommitted = file.Commit();
        g_PlatformHooks.pfnFault = nullptr;
        ASSERT_TRUE(bCommitted) << output.console();
        EXPECT_GE(s_nCalls, 1);
        EXPECT_EQ(readWholeFile("src.txt"), sNew);
        EXPECT_EQ(readWholeFile("src.txt.bak"), sOld);
        EXPECT_NE(output.console().find("Warning: 'src.txt' could not be read to compare it with "
                                        "the decompiled table, the old file is kept as "
                                        "'src.txt.bak'!\n"),
                  std::string::npos)
            << output.console();
        EXPECT_EQ(output.console().find("differs"), std::string::npos) << output.console();
        remove("src.txt.bak");
    }
}

// Every status query, sharing claim and close of an output failing in turn, for a new target
// and for one that replaces a file: the output fails or is complete, the target is as before
// or new, and no temporary file stays behind.
TEST(OutputFileTest, NoTemporaryFileStaysAfterAFailedStatusQueryClaimOrClose) {
    SKIP_WITHOUT_FAULT_HOOK();
    ScratchWorkDir scratch;
    const std::string sNew = "{ Decompiled: 2026/01/02 03:04:05 }\r\n[NEW]\r\nnew\r\n\r\n";
    for (bool bReplaces : {false, true}) {
        for (PlatformOp eOp : {PLATFORM_OP_STAT, PLATFORM_OP_LOCK, PLATFORM_OP_CLOSE}) {
            int nFailed = 0;
            for (int n = 1;; ++n) {
                SCOPED_TRACE(std::to_string(eOp) + (bReplaces ? " replacing, call " : ", call ") +
                             std::to_string(n));
                ASSERT_LT(n, 50);
                remove("out.txt");
                remove("out.txt.bak");
                if (bReplaces) {
                    writeWholeFile("out.txt", "old");
                }
                OutputCapture output;
                s_eFaultOp = eOp;
                s_nFaultAt = n;
                s_nCalls = 0;
                g_PlatformHooks.pfnFault = &failNthCall;
                bool bDone = false;
                {
                    COutputFile file;
                    if (file.Open("out.txt", OUTPUT_KEEP_BACKUP) == 0) {
                        file.Writer().Write(sNew.data(), static_cast<UInt32>(sNew.size()));
                        bDone = file.Commit();
                    }
                }
                g_PlatformHooks.pfnFault = nullptr;
                EXPECT_FALSE(fileExists("out.txt.tevtmp"));
                const std::string sBefore = bReplaces ? "old" : "";
                if (bDone) {
                    EXPECT_EQ(readWholeFile("out.txt"), sNew);
                } else {
                    EXPECT_EQ(fileExists("out.txt") ? readWholeFile("out.txt") : "", sBefore);
                }
                if (s_nCalls < n) {
                    EXPECT_TRUE(bDone);
                    break;
                }
                nFailed += bDone ? 0 : 1;
            }
            // The temporary file's own status query, claim and close are among the failures.
            EXPECT_GE(nFailed, 1) << static_cast<int>(eOp);
        }
    }
}
