// The archive test by header: what the writer makes is an archive under any name; text, and
// bytes that only start like an archive, are not.
#include "archive/ArchiveHeader.h"
#include "archive/TevFile.h"

#include "core/FileAccess.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ArchiveHeaderTest, TellsArchivesFromTextByTheirFirstBytes) {
    ScratchDir scratch;
    OutputCapture capture;
    {
        // Two archives are written from one table: one without a table list under a .BIN name, and
        // one with a table list under a .txt name. So neither the extension nor the name decides
        // the test.
        TevFile file;
        writeWholeFile(scratch.file("source.txt"), "[A]x\r\n");
        HANDLE hFile = _INVALID_HANDLE;
        ASSERT_EQ(openFileHandle(&hFile, scratch.file("source.txt").c_str(), FILE_MODE_READ), 0u);
        file.readTableSource(hFile, "MAIN");
        CloseHandle(hFile);
        ASSERT_TRUE(file.writeBinaryData(scratch.file("GAME.BIN").c_str(), false));
        ASSERT_TRUE(file.writeBinaryData(scratch.file("TABL.txt").c_str(), true));
    }
    const struct {
        const char* pszName;
        // Cases with empty bytes use files that already exist, or none, as for missing.tev.
        std::string sBytes;  // written unless empty
        bool bArchive;
    } aCases[] = {
        {"GAME.BIN", "", true},
        {"TABL.txt", "", true},
        {"header only.tev", std::string("\x04\x00\x10\x00", 4), true},
        {"source.txt", "", false},
        {"other section.tev", std::string("\x04\x00\x10\x00TDAT", 8), false},
        {"cut section tag.tev", std::string("\x04\x00\x10\x00TK", 6), false},
        {"8-bit characters.tev", std::string("\x04\x00\x08\x00TKEY", 8), false},
        {"empty.tev", std::string(), false},
        {"missing.tev", "", false},
    };
    // empty.tev is written here because an empty sBytes means "write nothing" in the loop.
    writeWholeFile(scratch.file("empty.tev"), "");
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pszName);
        if (!c.sBytes.empty()) {
            writeWholeFile(scratch.file(c.pszName), c.sBytes);
        }
        // A header alone counts as an archive. The files whose names say they hold another
        // section, a cut tag or 8-bit characters do not.
        EXPECT_EQ(hasArchiveHeader(scratch.file(c.pszName).c_str()), c.bArchive);
    }
    // A folder is not an archive.
    EXPECT_FALSE(hasArchiveHeader(scratch.path().c_str()));
}

}  // namespace
