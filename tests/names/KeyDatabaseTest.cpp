// The key hash and the key database: hash values, key list files read and written, the name
// search with its cursor, adding names, and failed writes.
#include "names/KeyDatabase.h"

#include "core/SourceEncoding.h"
#include "core/memory/MemoryMgr.h"
#include "platform/TestHooks.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The key hash computed bit by bit, without a table: the complement of the common CRC-32 of
// the name with a-z upper-cased.
UInt32 referenceHash(const std::string& sName) {
    UInt32 nCrc = 0xFFFFFFFFu;
    for (unsigned char c : sName) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<unsigned char>(c - 32);
        }
        nCrc ^= c;
        for (int k = 0; k < 8; ++k) {
            nCrc = (nCrc >> 1) ^ ((nCrc & 1u) ? 0xEDB88320u : 0u);
        }
    }
    return nCrc;
}

TEST(KeyHashTest, KnownValues) {
    EXPECT_EQ(hashKeyName(""), 0xFFFFFFFFu);
    EXPECT_EQ(hashKeyName("123456789"), 0x340BC6D9u);
    EXPECT_EQ(hashKeyName("abc"), 0x5C7CFCB7u);
    EXPECT_EQ(hashKeyName("ABC"), 0x5C7CFCB7u);
}

TEST(KeyHashTest, FoldsOnlyAsciiLettersAndHashesHighBytesAsTheyStand) {
    const struct {
        const char* pszA;
        const char* pszB;
        bool bEqual;
    } aCases[] = {
        {"Mission_Title01", "MISSION_TITLE01", true},
        {"a-z", "A-Z", true},
        {"[x]", "{X}", false},         // bytes next to the letters do not fold
        {"\xE9t\xE9", "\xC9T\xC9", false},  // no locale: 0xE9 stays 0xE9
        {"@", "`", false},
    };
    for (const auto& c : aCases) {
        EXPECT_EQ(hashKeyName(c.pszA) == hashKeyName(c.pszB), c.bEqual) << c.pszA;
        EXPECT_EQ(hashKeyName(c.pszA), referenceHash(c.pszA)) << c.pszA;
    }
    std::string sAllBytes;
    for (int c = 1; c < 256; ++c) {
        sAllBytes += static_cast<char>(c);
    }
    EXPECT_EQ(hashKeyName(sAllBytes.c_str()), referenceHash(sAllBytes));
}

// The hash takes eight bytes at a time: every byte value at every place of such a step and
// of the bytes after the last one, in names of every length around the steps.
TEST(KeyHashTest, EveryByteAtEveryPlaceOfAStep) {
    for (size_t nLength = 1; nLength <= 19; ++nLength) {
        for (size_t iAt = 0; iAt < nLength; ++iAt) {
            std::string sName(nLength, 'q');
            for (int c = 1; c < 256; ++c) {
                sName[iAt] = static_cast<char>(c);
                ASSERT_EQ(hashKeyName(sName.c_str()), referenceHash(sName))
                    << "length " << nLength << ", byte " << c << " at " << iAt;
            }
        }
    }
}

TEST(KeyHashTest, EntryUpdateHashesTheNameAtItsOffset) {
    const char aData[] = "FIRST\0second";
    KeyDatabase::Hash entry = {0, 6};
    entry.update(aData);
    EXPECT_EQ(entry._nHash, hashKeyName("SECOND"));
}

class KeyDatabaseTest : public ::testing::Test {
protected:
    std::string writeKeyList(const std::string& sContent) {
        const std::string sPath = _scratch.file("keys.txt");
        writeWholeFile(sPath, sContent);
        return sPath;
    }
    // The names of a database in their order, as its key list file shows them.
    std::string listed(KeyDatabase& database) {
        const std::string sPath = _scratch.file("listed.txt");
        EXPECT_TRUE(database.writeFile(sPath.c_str()));
        return readWholeFile(sPath);
    }

    ScratchDir _scratch;
    OutputCapture _output;
};

TEST_F(KeyDatabaseTest, ReadsNamesBetweenAnySeparators) {
    std::string sEveryLength;
    std::string sEveryLengthListed;
    for (int nLength = 1; nLength <= 17; ++nLength) {
        const std::string sName = std::string("abcdefghijklmnopq").substr(0, nLength);
        sEveryLength += sName + (nLength % 2 ? " " : "\n");
        sEveryLengthListed += sName + "\r\n";
    }
    const struct {
        const char* pszDescription;
        std::string sFile;
        std::string sListed;   // the names as writeFile writes them back
        const char* pszLoaded; // the count line
    } aCases[] = {
        {"blank and blank lines", std::string("A B\r\n\r\nC"), "A\r\nB\r\nC\r\n", "3 keys loaded"},
        {"tabs and bare line feeds", std::string("\tone\ntwo\t\tthree\n"),
         "one\r\ntwo\r\nthree\r\n", "3 keys loaded"},
        {"NUL bytes separate", std::string("x\0y", 3), "x\r\ny\r\n", "2 keys loaded"},
        {"separators only", std::string(" \r\n\t \r\n"), "", "0 keys loaded"},
        {"duplicates are kept", std::string("K K k"), "K\r\nK\r\nk\r\n", "3 keys loaded"},
        // Names are searched for their end eight bytes at a time: other bytes below '!'
        // stay in the name, at any place of such a step and after the last one.
        {"control bytes in names", std::string("ABCDEFG\x01HIJ\x1F\x08KLMNOPQ\x7FRS \x02"),
         "ABCDEFG\x01HIJ\x1F\x08KLMNOPQ\x7FRS\r\n\x02\r\n", "2 keys loaded"},
        {"separators at every place of a step",
         std::string("ABCDEFGHIJKLMNOP\tA\nABCDEFGHI\r\nABCDEFGHIJKLMNOPQRSTUVWX"),
         "ABCDEFGHIJKLMNOP\r\nA\r\nABCDEFGHI\r\nABCDEFGHIJKLMNOPQRSTUVWX\r\n", "4 keys loaded"},
        {"names of every length up to two steps and one byte", sEveryLength, sEveryLengthListed,
         "17 keys loaded"},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pszDescription);
        _output.clear();
        KeyDatabase database;
        const std::string sPath = writeKeyList(c.sFile);
        EXPECT_TRUE(database.readFile(sPath.c_str()));
        EXPECT_NE(_output.console().find("Reading keys from '" + sPath + "'\n"),
                  std::string::npos);
        EXPECT_NE(_output.console().find(std::string(c.pszLoaded) + "\n"), std::string::npos);
        EXPECT_EQ(listed(database), c.sListed);
        // Each name is hashed as it is split off: a search by its hash finds it.
        for (size_t nStart = 0, nEnd; (nEnd = c.sListed.find("\r\n", nStart)) != std::string::npos;
             nStart = nEnd + 2) {
            const std::string sName = c.sListed.substr(nStart, nEnd - nStart);
            const char* pszFound = database.getKeyName(referenceHash(sName));
            ASSERT_NE(pszFound, nullptr) << sName;
            EXPECT_STRCASEEQ(pszFound, sName.c_str());
        }
    }
}

TEST_F(KeyDatabaseTest, FileThatDoesNotLoadLeavesTheDatabaseAsItWas) {
    KeyDatabase database;
    EXPECT_TRUE(database.addKey("Kept"));
    const std::string sEmpty = writeKeyList("");
    _output.clear();
    EXPECT_FALSE(database.readFile(sEmpty.c_str()));
    EXPECT_EQ(_output.console(), "Reading keys from '" + sEmpty + "'\n");
    EXPECT_FALSE(database.readFile(_scratch.file("missing.txt").c_str()));
    EXPECT_NE(_output.console().find("Failed to read '" + _scratch.file("missing.txt") + "'!"),
              std::string::npos);
    EXPECT_EQ(database.getKeyCount(), 1u);
    EXPECT_STREQ(database.getKeyName(hashKeyName("KEPT")), "Kept");
}

TEST_F(KeyDatabaseTest, ReadingReplacesWhatWasThere) {
    KeyDatabase database;
    database.addKey("Old");
    EXPECT_TRUE(database.readFile(writeKeyList("New1 New2").c_str()));
    EXPECT_EQ(database.getKeyName(hashKeyName("Old")), nullptr);
    EXPECT_EQ(listed(database), "New1\r\nNew2\r\n");
}

TEST_F(KeyDatabaseTest, AddingKeepsTheFirstNameOfAKey) {
    KeyDatabase database;
    EXPECT_EQ(database.getKeyName(hashKeyName("Title")), nullptr);
    EXPECT_TRUE(database.addKey("Title"));
    EXPECT_TRUE(database.addKey("Other"));
    EXPECT_FALSE(database.addKey("TITLE"));
    EXPECT_FALSE(database.addKey("Other"));
    EXPECT_EQ(database.getKeyCount(), 2u);
    EXPECT_STREQ(database.getKeyName(hashKeyName("title")), "Title");
    EXPECT_EQ(listed(database), "Title\r\nOther\r\n");
}

TEST_F(KeyDatabaseTest, AddingAfterReadingAppends) {
    KeyDatabase database;
    database.readFile(writeKeyList("A\r\nB\r\n").c_str());
    EXPECT_FALSE(database.addKey("b"));
    EXPECT_TRUE(database.addKey("C"));
    EXPECT_EQ(listed(database), "A\r\nB\r\nC\r\n");
    KeyDatabase separatorsOnly;
    separatorsOnly.readFile(writeKeyList("\r\n").c_str());
    EXPECT_TRUE(separatorsOnly.addKey("First"));
    EXPECT_EQ(listed(separatorsOnly), "First\r\n");
}

// The search goes on from where the last one stopped, so of a name held twice the entry
// found is the first from the cursor on; a failed search leaves the cursor in place.
TEST_F(KeyDatabaseTest, NameSearchStartsAtTheCursor) {
    KeyDatabase database;
    database.readFile(writeKeyList("Twice Once Twice").c_str());
    const char* pszFirst = database.getKeyName(hashKeyName("Twice"));
    ASSERT_NE(pszFirst, nullptr);
    EXPECT_STREQ(database.getKeyName(hashKeyName("Once")), "Once");
    const char* pszSecond = database.getKeyName(hashKeyName("Twice"));
    ASSERT_NE(pszSecond, nullptr);
    EXPECT_STREQ(pszSecond, "Twice");
    EXPECT_NE(pszSecond, pszFirst);
    EXPECT_EQ(database.getKeyName(hashKeyName("Nowhere")), nullptr);
    EXPECT_EQ(database.getKeyName(hashKeyName("Twice")), pszSecond);
}

// The searches give what a walk through the entries from the cursor gives, for names held
// once, held several times (as a key list may hold them) and not held, in any order.
TEST_F(KeyDatabaseTest, SearchesMatchAWalkFromTheCursor) {
    std::vector<std::string> aNames;
    std::string sFile;
    for (int i = 0; i < 3000; ++i) {
        aNames.push_back("K" + std::to_string(i % 7 == 0 ? i / 7 : i));
        sFile += aNames.back() + "\r\n";
    }
    KeyDatabase database;
    ASSERT_TRUE(database.readFile(writeKeyList(sFile).c_str()));
    std::vector<UInt32> aHashes;
    for (const std::string& sName : aNames) {
        aHashes.push_back(hashKeyName(sName.c_str()));
    }
    size_t iCursor = 0;
    unsigned int nSeed = 7;
    for (int nStep = 0; nStep < 5000; ++nStep) {
        nSeed = nSeed * 1103515245u + 12345u;
        const std::string sWanted = "K" + std::to_string((nSeed >> 8) % 3300);
        const UInt32 nHash = hashKeyName(sWanted.c_str());
        const char* pszExpected = nullptr;
        for (size_t n = 0; n < aHashes.size(); ++n) {
            const size_t i = (iCursor + n) % aHashes.size();
            if (aHashes[i] == nHash) {
                iCursor = i;
                pszExpected = aNames[i].c_str();
                break;
            }
        }
        const char* pszFound = database.getKeyName(nHash);
        ASSERT_EQ(pszFound == nullptr, pszExpected == nullptr) << sWanted;
        if (pszFound) {
            EXPECT_STREQ(pszFound, pszExpected);
        }
    }
}

// Names share a hash in three ways: listed twice, listed in another letter case, and a real
// collision (N29685295 and N32060020). Each search still gives the first entry from the
// cursor on, which the case of the name found shows.
TEST_F(KeyDatabaseTest, SharedHashesGiveTheFirstEntryFromTheCursor) {
    std::vector<std::string> aNames;
    std::string sFile;
    for (int i = 0; i < 2000; ++i) {
        const std::string sName = "Name" + std::to_string(i % 500);
        switch (i % 4) {
        case 0: aNames.push_back(sName); break;
        case 1: aNames.push_back("name" + std::to_string(i % 500)); break;
        case 2: aNames.push_back(i % 8 == 2 ? "N29685295" : "N32060020"); break;
        default: aNames.push_back("NAME" + std::to_string(i % 500)); break;
        }
        sFile += aNames.back() + " ";
    }
    KeyDatabase database;
    ASSERT_TRUE(database.readFile(writeKeyList(sFile).c_str()));
    size_t iCursor = 0;
    unsigned int nSeed = 11;
    for (int nStep = 0; nStep < 4000; ++nStep) {
        nSeed = nSeed * 1103515245u + 12345u;
        const UInt32 nPick = (nSeed >> 8) % 600;
        const std::string sWanted = nPick < 550 ? "NAME" + std::to_string(nPick) : "N29685295";
        const UInt32 nHash = hashKeyName(sWanted.c_str());
        const char* pszExpected = nullptr;
        for (size_t n = 0; n < aNames.size(); ++n) {
            const size_t i = (iCursor + n) % aNames.size();
            if (hashKeyName(aNames[i].c_str()) == nHash) {
                iCursor = i;
                pszExpected = aNames[i].c_str();
                break;
            }
        }
        const char* pszFound = database.getKeyName(nHash);
        ASSERT_EQ(pszFound == nullptr, pszExpected == nullptr) << sWanted;
        if (pszFound) {
            ASSERT_STREQ(pszFound, pszExpected) << "step " << nStep;
        }
    }
    // Adding a name of a shared hash adds nothing and keeps the order of the search.
    EXPECT_FALSE(database.addKey("nAmE7"));
    EXPECT_TRUE(database.addKey("Fresh"));
    EXPECT_STREQ(database.getKeyName(hashKeyName("Fresh")), "Fresh");
}

TEST_F(KeyDatabaseTest, ManyAddedNamesStayFindable) {
    KeyDatabase database;
    for (int i = 0; i < 60000; ++i) {
        EXPECT_TRUE(database.addKey(("N" + std::to_string(i)).c_str()));
    }
    EXPECT_FALSE(database.addKey("n59999"));
    EXPECT_EQ(database.getKeyCount(), 60000u);
    for (int i = 0; i < 60000; i += 997) {
        const std::string sName = "N" + std::to_string(i);
        EXPECT_STREQ(database.getKeyName(hashKeyName(sName.c_str())), sName.c_str());
    }
}

// Counts the memory manager's requests while it is set, failing none.
int s_nAllocations = 0;

bool countAllocation(UInt32) {
    ++s_nAllocations;
    return false;
}

// The compiler lets names wait before they enter the database, but not past a warning when
// entering them could allocate (and so report): room must mean that adding allocates nothing,
// and no room that it does. Batches of eight new names, as many as wait at most.
TEST_F(KeyDatabaseTest, RoomForNamesMeansAddingThemAllocatesNothing) {
    KeyDatabase database;
    EXPECT_FALSE(database.hasRoomFor(1, 2));
    int nWithRoom = 0;
    int nWithout = 0;
    for (int nBatch = 0; nBatch < 400; ++nBatch) {
        std::vector<std::string> aNames;
        UInt32 nBytes = 0;
        for (int i = 0; i < 8; ++i) {
            aNames.push_back("NAME" + std::to_string(nBatch * 8 + i));
            nBytes += static_cast<UInt32>(aNames.back().size() + 1);
        }
        const bool bRoom = database.hasRoomFor(8, nBytes);
        s_nAllocations = 0;
        g_MemoryHooks.pfnFailAllocation = &countAllocation;
        for (const std::string& sName : aNames) {
            EXPECT_TRUE(database.addKey(sName.c_str(), hashKeyName(sName.c_str())));
        }
        g_MemoryHooks.pfnFailAllocation = nullptr;
        EXPECT_EQ(s_nAllocations == 0, bRoom) << "batch " << nBatch;
        ++(bRoom ? nWithRoom : nWithout);
    }
    EXPECT_GT(nWithRoom, 0);
    EXPECT_GT(nWithout, 0);
}

TEST_F(KeyDatabaseTest, WriteAndReadBack) {
    KeyDatabase database;
    const char* apszNames[] = {"MAIN_TITLE", "x", "caf\xE9", "Label_With_A_Very_Long_Name_0001"};
    for (const char* pszName : apszNames) {
        EXPECT_TRUE(database.addKey(pszName));
    }
    const std::string sPath = _scratch.file("out.txt");
    _output.clear();
    EXPECT_TRUE(database.writeFile(sPath.c_str()));
    EXPECT_NE(_output.console().find("Writing keys to '" + sPath + "'\n"), std::string::npos);
    KeyDatabase readBack;
    EXPECT_TRUE(readBack.readFile(sPath.c_str()));
    EXPECT_EQ(listed(readBack), readWholeFile(sPath));
    for (const char* pszName : apszNames) {
        EXPECT_STREQ(readBack.getKeyName(hashKeyName(pszName)), pszName);
    }
}

// Under --utf8 a key list is read and written as UTF-8, each name held as Windows-1252.
TEST_F(KeyDatabaseTest, Utf8KeyListsAreReadAndWrittenAsUtf8) {
    setUtf8Text(true);
    KeyDatabase database;
    const std::string sPath = writeKeyList("\xEF\xBB\xBF" "CAF\xC3\xA9\r\nPLAIN\r\nBAD\xE9\r\n");
    EXPECT_TRUE(database.readFile(sPath.c_str()));
    EXPECT_STREQ(database.getKeyName(hashKeyName("CAF\xE9")), "CAF\xE9");
    EXPECT_STREQ(database.getKeyName(hashKeyName("BAD?")), "BAD?");
    EXPECT_EQ(database.getKeyCount(), 3u);
    EXPECT_NE(_output.console().find("Warning: Bytes E9 in key list '" + sPath +
                                     "' are no UTF-8 character, written as '?'!\n  at " +
                                     sPath + ":3\n"),
              std::string::npos)
        << _output.console();
    EXPECT_EQ(listed(database), "CAF\xC3\xA9\r\nPLAIN\r\nBAD?\r\n");
    setUtf8Text(false);
    EXPECT_EQ(listed(database), "CAF\xE9\r\nPLAIN\r\nBAD?\r\n");
}

TEST_F(KeyDatabaseTest, EmptyDatabaseWritesAnEmptyFile) {
    KeyDatabase database;
    writeWholeFile(_scratch.file("out.txt"), "old content");
    EXPECT_TRUE(database.writeFile(_scratch.file("out.txt").c_str()));
    EXPECT_TRUE(fileExists(_scratch.file("out.txt")));
    EXPECT_EQ(readWholeFile(_scratch.file("out.txt")), "");
}

// A list larger than the writer's buffer goes out whole.
TEST_F(KeyDatabaseTest, LongListIsWrittenWhole) {
    KeyDatabase database;
    std::string sExpected;
    for (int i = 0; i < 2000; ++i) {
        const std::string sName = "KEY_" + std::to_string(i);
        database.addKey(sName.c_str());
        sExpected += sName + "\r\n";
    }
    EXPECT_EQ(listed(database), sExpected);
}

int s_nWritesBeforeFault = 0;  // writes that succeed before the fault

DWORD failWriteAfterCount(PlatformOp eOp) {
    if (eOp != PLATFORM_OP_WRITE) {
        return 0;
    }
    return s_nWritesBeforeFault-- > 0 ? 0 : ERROR_DISK_FULL;
}

TEST_F(KeyDatabaseTest, FailedWriteIsReported) {
    SKIP_WITHOUT_FAULT_HOOK();
    KeyDatabase database;
    database.addKey("A");
    const std::string sPath = _scratch.file("full.txt");
    s_nWritesBeforeFault = 0;
    g_PlatformHooks.pfnFault = &failWriteAfterCount;
    _output.clear();
    const bool bWritten = database.writeFile(sPath.c_str());
    g_PlatformHooks.pfnFault = nullptr;
    EXPECT_FALSE(bWritten);
    EXPECT_NE(_output.console().find("Failed to write '" + sPath + "'!"), std::string::npos);
}

TEST_F(KeyDatabaseTest, FileThatCannotBeCreatedIsReported) {
    KeyDatabase database;
    database.addKey("A");
    const std::string sPath = _scratch.file("no/such/folder/keys.txt");
    EXPECT_FALSE(database.writeFile(sPath.c_str()));
    EXPECT_NE(_output.console().find("Failed to open '" + sPath + "' for writing!"),
              std::string::npos);
}

}  // namespace
