// A damaged archive is a failure. A decompilation writes what is sound and ends with status 1
// and a last line that names the archive as damaged; a listing or a check ends with status 1;
// a comparison or an update refuses it and writes nothing. An archive cut at any length is
// never taken for a whole one.
#include "tests/app/ArchiveBytes.h"
#include "tests/app/JobRunner.h"
#include "tests/support/TestSupport.h"

#include "names/KeyDatabase.h"
#include "platform/Win32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char DAMAGED[] = " Error: 'CUT.tev' is damaged (";

void putU32(std::string& s, size_t nAt, uint32_t nValue) {
    for (int i = 0; i < 4; ++i) {
        s[nAt + i] = static_cast<char>((nValue >> (8 * i)) & 0xFF);
    }
}

uint32_t readU32(const std::string& s, size_t nAt) {
    uint32_t nValue = 0;
    for (int i = 3; i >= 0; --i) {
        nValue = nValue << 8 | static_cast<uint8_t>(s[nAt + i]);
    }
    return nValue;
}

// sArchive with the 32-bit number at nAt replaced.
std::string withU32(const std::string& sArchive, size_t nAt, uint32_t nValue) {
    std::string s = sArchive;
    putU32(s, nAt, nValue);
    return s;
}

// The last line that a run printed.
std::string lastLine(const std::string& sOutput) {
    size_t nEnd = sOutput.size();
    while (nEnd > 0 && sOutput[nEnd - 1] == '\n') {
        --nEnd;
    }
    const size_t nStart = sOutput.rfind('\n', nEnd - 1);
    return sOutput.substr(nStart == std::string::npos ? 0 : nStart + 1,
                          nEnd - (nStart == std::string::npos ? 0 : nStart + 1));
}

// The lengths at which an archive written with a table list changes from one field to the
// next: the header's words, the table list's header, each entry's name and offset, and in each
// block its name, each section's tag, size and body, and each key entry; each boundary also
// one byte before and after.
std::set<size_t> sectionBoundaries(const std::string& sArchive) {
    std::set<size_t> aAt = {2, 4, 8, 12};
    const uint32_t nTables = readU32(sArchive, 8) / 12;
    std::vector<uint32_t> aBlocks;
    for (uint32_t i = 0; i < nTables; ++i) {
        aAt.insert(12 + 12 * i + 8);
        aAt.insert(12 + 12 * (i + 1));
        aBlocks.push_back(readU32(sArchive, 12 + 12 * i + 8));
    }
    for (uint32_t i = 0; i < nTables; ++i) {
        size_t nPos = aBlocks[i];
        aAt.insert(nPos);
        if (i > 0) {
            nPos += 8;
            aAt.insert(nPos);
        }
        for (int nSection = 0; nSection < 2; ++nSection) {
            const uint32_t nBytes = readU32(sArchive, nPos + 4);
            aAt.insert(nPos + 4);
            aAt.insert(nPos + 8);
            for (uint32_t k = 0; nSection == 0 && k < nBytes; k += 8) {
                aAt.insert(nPos + 8 + k + 4);
                aAt.insert(nPos + 8 + k + 8);
            }
            nPos += 8 + nBytes;
            aAt.insert(nPos);
        }
    }
    std::set<size_t> aLengths;
    for (size_t n : aAt) {
        for (size_t nLength : {n - 1, n, n + 1}) {
            if (nLength < sArchive.size()) {
                aLengths.insert(nLength);
            }
        }
    }
    return aLengths;
}

class DamagedArchiveTest : public ::testing::Test {
protected:
    DamagedArchiveTest() : _scratch("/dev/shm") {}

    JobResult run(const std::vector<std::string>& aArguments) {
        JobPlan plan;
        plan.nAnswer = IDCANCEL;
        return runJob(_scratch.path(), aArguments, plan);
    }
    std::string path(const std::string& sName) const { return _scratch.file(sName); }
    void write(const std::string& sName, const std::string& sContent) {
        writeWholeFile(path(sName), sContent);
    }
    std::string read(const std::string& sName) const { return readWholeFile(path(sName)); }
    static uint32_t hash(const char* pszName) { return hashKeyName(pszName); }

    // The files of the folder and their contents, the run's log aside.
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> aFiles;
        for (const auto& entry : fs::recursive_directory_iterator(_scratch.path())) {
            const std::string sName = fs::relative(entry.path(), _scratch.path()).generic_string();
            if (entry.is_regular_file() && sName.compare(0, 5, "logs/") != 0) {
                aFiles[sName] = readWholeFile(entry.path().string());
            }
        }
        return aFiles;
    }

    // Decompiles CUT.tev holding sArchive into a folder emptied first; the result.
    JobResult decompileCut(const std::string& sArchive) {
        fs::remove_all(path("CUT"));
        fs::remove(path("CUT.txt"));
        write("CUT.tev", sArchive);
        return run({"--decompile", "CUT.tev"});
    }

    // A prefix of fewer than 3 bytes lacks the character size, whose check is a report
    // (answered Cancel: 3); every longer one is decompiled as far as it goes, ending with
    // status 1 and the line, or with the error that there is no table at all.
    void expectPrefixFails(const std::string& sArchive, size_t nLength) {
        SCOPED_TRACE("prefix of " + std::to_string(nLength) + " bytes");
        const JobResult result = decompileCut(sArchive.substr(0, nLength));
        if (nLength < 3) {
            EXPECT_EQ(result.nStatus, 3) << result.sOutput;
            return;
        }
        EXPECT_EQ(result.nStatus, 1) << result.sOutput;
        if (nLength == 4) {
            // The header alone is an archive of no table, which no source can be made of.
            EXPECT_NE(result.sOutput.find(" Error: 'CUT.tev' holds no table"), std::string::npos)
                << result.sOutput;
            return;
        }
        EXPECT_EQ(lastLine(result.sOutput).compare(0, strlen(DAMAGED), DAMAGED), 0)
            << result.sOutput;
    }

    ScratchDir _scratch;
};

// The example's archive, every prefix of it, in slices, so that each slice stays short also
// in the sanitizer build, where every run of a job costs much more.
const int EXAMPLE_SLICES = 16;

class ExamplePrefixTest : public DamagedArchiveTest,
                          public ::testing::WithParamInterface<int> {};

TEST_P(ExamplePrefixTest, EveryPrefixOfTheExampleArchiveFails) {
    fs::copy(TEV_SOURCE_DIR "/examples/AMERICAN", path("AMERICAN"), fs::copy_options::recursive);
    fs::copy(TEV_SOURCE_DIR "/examples/missions.txt", path("missions.txt"));
    ASSERT_EQ(run({"AMERICAN/", "--writekeys", "keys.txt"}).nStatus, 0);
    const std::string sArchive = read("AMERICAN.tev");
    ASSERT_GT(sArchive.size(), 1000u);
    if (GetParam() == 0) {
        const JobResult whole = decompileCut(sArchive);
        ASSERT_EQ(whole.nStatus, 0) << whole.sOutput;
        EXPECT_EQ(whole.sOutput.find("damaged"), std::string::npos) << whole.sOutput;
    }
    for (size_t n = GetParam(); n < sArchive.size(); n += EXAMPLE_SLICES) {
        expectPrefixFails(sArchive, n);
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Slices, ExamplePrefixTest, ::testing::Range(0, EXAMPLE_SLICES));

// An archive of many tables, of keys and texts of several lengths, cut at each boundary of
// its fields and a byte either side.
TEST_F(DamagedArchiveTest, APrefixOfAManyTableArchiveAtEachSectionBoundaryFails) {
    std::vector<TestTable> aTables;
    std::string sKeys;
    for (int t = 0; t < 6; ++t) {
        const std::string sTable = t == 0 ? "MAIN" : "T" + std::to_string(t);
        std::vector<std::string> aValues;
        std::vector<uint32_t> aHashes;
        for (int k = 0; k <= t % 4; ++k) {
            const std::string sKey = sTable + "_" + std::to_string(k);
            aValues.push_back(std::string(1 + (t + k) % 5, static_cast<char>('a' + k)));
            aHashes.push_back(hash(sKey.c_str()));
            sKeys += sKey + "\r\n";
        }
        aTables.push_back(makeTestTable(sTable, aValues, aHashes));
    }
    write("keys.txt", sKeys);
    const std::string sArchive = makeArchiveBytes(aTables);
    ASSERT_EQ(decompileCut(sArchive).nStatus, 0);
    const std::set<size_t> aLengths = sectionBoundaries(sArchive);
    EXPECT_GT(aLengths.size(), 80u);
    for (size_t nLength : aLengths) {
        expectPrefixFails(sArchive, nLength);
    }
}

// Counts and offsets past the end of the file, more tables than an archive holds and a table
// name that fills its 8 bytes: each decompilation writes what is sound and fails with the
// line; each listing and each check fails.
TEST_F(DamagedArchiveTest, EnlargedCountsAndOffsetsAndTableLimitsFail) {
    write("keys.txt", "A B C D\r\n");
    const std::string sSound =
        makeArchiveBytes({makeTestTable("MAIN", {"a", "b"}, {hash("A"), hash("B")}),
                          makeTestTable("T1", {"c"}, {hash("C")}),
                          makeTestTable("T2", {"d"}, {hash("D")})});
    // Header 4, table list 4 to 47 (entries at 12, 24, 36), MAIN's block at 48: TKEY size at
    // 52, its first key's value offset at 56.
    ASSERT_EQ(readU32(sSound, 8), 36u);
    ASSERT_EQ(sSound.compare(48, 4, "TKEY"), 0);
    const size_t nMainTdat = sSound.find("TDAT");
    std::vector<TestTable> aMany;
    for (int t = 0; t < 201; ++t) {
        aMany.push_back(makeTestTable(t == 0 ? "MAIN" : "T" + std::to_string(t), {"v"},
                                      {hash("A")}));
    }
    const struct {
        const char* pszWhat;
        std::string sArchive;
        const char* pszWarning;
        const char* pszKeptFile;  // a source that still holds a sound text
        const char* pszKeptText;
    } aCases[] = {
        {"key count enlarged", withU32(sSound, 52, 0x10000000),
         "Warning: TKEY section of table 'MAIN' is cut short in 'CUT.tev'!", "CUT/T1.txt",
         "[C]\r\nc\r\n"},
        {"character count enlarged", withU32(sSound, nMainTdat + 4, 0x7FFFFFF0),
         "Warning: TDAT section of table 'MAIN' is cut short in 'CUT.tev'!", "CUT/MAIN.txt",
         "[A]\r\na\r\n\r\n[B]\r\nb\r\n"},
        {"table count enlarged", withU32(sSound, 8, 12 * 1000),
         "Warning: TABL section in 'CUT.tev' lists 1000 tables, only the first 200 are read!",
         "CUT/T2.txt", "[D]\r\nd\r\n"},
        {"block offset enlarged", withU32(sSound, 24 + 8, 0x00100000),
         "Warning: block of table 'T1' lies outside 'CUT.tev'!", "CUT/T2.txt", "[D]\r\nd\r\n"},
        {"value offset enlarged", withU32(sSound, 56, 0x1000),
         "Warning: key 0x", "CUT/MAIN.txt", "[B]\r\nb\r\n"},
        {"201 tables", makeArchiveBytes(aMany),
         "Warning: TABL section in 'CUT.tev' lists 201 tables, only the first 200 are read!",
         "CUT/T199.txt", "[A]\r\nv\r\n"},
        {"table name of 8 characters", [&] {
             std::string s = sSound;
             s.replace(24, 8, "TABLE_01");
             return s;
         }(),
         "Warning: table name 'TABLE_01' is too long (at most 7 characters), table left out!",
         "CUT/T2.txt", "[D]\r\nd\r\n"},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pszWhat);
        const JobResult result = decompileCut(c.sArchive);
        EXPECT_EQ(result.nStatus, 1) << result.sOutput;
        EXPECT_NE(result.sOutput.find(c.pszWarning), std::string::npos) << result.sOutput;
        EXPECT_EQ(lastLine(result.sOutput).compare(0, strlen(DAMAGED), DAMAGED), 0)
            << result.sOutput;
        EXPECT_NE(lastLine(result.sOutput).find("the sources hold only what could be read!"),
                  std::string::npos);
        ASSERT_TRUE(fs::exists(path(c.pszKeptFile))) << result.sOutput;
        const std::string sKept = read(c.pszKeptFile);
        EXPECT_NE(sKept.find(c.pszKeptText), std::string::npos) << sKept;
        for (const char* pszMode : {"--list", "--check"}) {
            const JobResult other = run({pszMode, "--decompile", "CUT.tev"});
            EXPECT_EQ(other.nStatus, 1) << pszMode << "\n" << other.sOutput;
            EXPECT_EQ(lastLine(other.sOutput).compare(0, strlen(DAMAGED), DAMAGED), 0)
                << other.sOutput;
        }
    }
    // The sound archive passes all three.
    EXPECT_EQ(decompileCut(sSound).nStatus, 0);
    EXPECT_EQ(run({"--list", "--decompile", "CUT.tev"}).nStatus, 0);
    EXPECT_EQ(run({"--check", "--decompile", "CUT.tev"}).nStatus, 0);
}

// An update whose translation (or reference) was cut would replace translations with the
// game's texts: it is refused, and so is the comparison, with nothing written.
TEST_F(DamagedArchiveTest, UpdateAndCompareRefuseADamagedArchive) {
    const std::string sReference =
        makeArchiveBytes({makeTestTable("MAIN", {"a en", "b en"}, {hash("A"), hash("B")}),
                          makeTestTable("T1", {"c en", "d en"}, {hash("C"), hash("D")})});
    const std::string sTranslation =
        makeArchiveBytes({makeTestTable("MAIN", {"a fr", "b fr"}, {hash("A"), hash("B")}),
                          makeTestTable("T1", {"c fr", "d fr"}, {hash("C"), hash("D")})});
    write("keys.txt", "A B C D\r\n");
    write("REF.tev", sReference);
    write("CUT.tev", sTranslation);
    ASSERT_EQ(run({"--update", "REF.tev", "CUT.tev"}).nStatus, 0);
    ASSERT_NE(read("CUT/T1.txt").find("d fr"), std::string::npos);

    const struct {
        const char* pszWhat;
        std::string sReference;
        std::string sTranslation;
        const char* pszError;
    } aCases[] = {
        {"translation cut inside its last text", sReference,
         sTranslation.substr(0, sTranslation.size() - 4), DAMAGED},
        {"translation cut inside its last key list", sReference,
         sTranslation.substr(0, sTranslation.rfind("TKEY") + 12), DAMAGED},
        {"reference cut", sReference.substr(0, sReference.size() - 4), sTranslation,
         " Error: 'REF.tev' is damaged ("},
    };
    for (const auto& c : aCases) {
        write("REF.tev", c.sReference);
        write("CUT.tev", c.sTranslation);
        const std::map<std::string, std::string> before = files();
        for (const char* pszMode : {"--update", "--compare"}) {
            SCOPED_TRACE(std::string(c.pszWhat) + ", " + pszMode);
            const JobResult result = run({pszMode, "REF.tev", "CUT.tev"});
            EXPECT_EQ(result.nStatus, 1) << result.sOutput;
            EXPECT_NE(result.sOutput.find(c.pszError), std::string::npos) << result.sOutput;
            EXPECT_EQ(files(), before);
        }
    }
}

}  // namespace
