// The folder listing: the same order on every system, files only, the suffix as asked.
#include "core/FolderListing.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::string> namesOf(const CFolderListing& listing) {
    std::vector<std::string> aNames;
    for (UInt32 i = 0; i < listing.GetCount(); ++i) {
        aNames.push_back(listing.GetName(i));
    }
    return aNames;
}

// Upper-cased byte order: '_' (0x5F) comes after the letters, whatever their case; folders
// and names with another ending are left out, even when the pattern takes them.
TEST(FolderListingTest, FilesOfTheSuffixInUpperCasedByteOrder) {
    ScratchWorkDir scratch;
    for (const char* pszName : {"b.txt", "_x.txt", "A.TXT", "c.Txt", "notes.txt2", "a.dat"}) {
        writeWholeFile(pszName, "x");
    }
    ASSERT_TRUE(makeFolder("D.txt"));
    CFolderListing listing;
    EXPECT_EQ(listing.List("*", ".txt"), 0u);
    EXPECT_EQ(namesOf(listing), (std::vector<std::string>{"A.TXT", "b.txt", "c.Txt", "_x.txt"}));
}

// More names than the first allocation holds, made in descending order.
TEST(FolderListingTest, ManyFilesComeSorted) {
    ScratchWorkDir scratch;
    ASSERT_TRUE(makeFolder("IN"));
    for (int i = 199; i >= 0; --i) {
        char szName[32];
        snprintf(szName, sizeof(szName), "IN/T%03d.txt", i);
        writeWholeFile(szName, "x");
    }
    CFolderListing listing;
    EXPECT_EQ(listing.List("IN\\*.txt", ".txt"), 0u);
    ASSERT_EQ(listing.GetCount(), 200u);
    for (UInt32 i = 0; i < listing.GetCount(); ++i) {
        char szName[32];
        snprintf(szName, sizeof(szName), "T%03u.txt", i);
        EXPECT_STREQ(listing.GetName(i), szName);
    }
}

// No match is a listing of nothing; a missing folder is a failed listing.
TEST(FolderListingTest, NoMatchIsEmptyAndAMissingFolderFails) {
    ScratchWorkDir scratch;
    ASSERT_TRUE(makeFolder("EMPTY"));
    CFolderListing listing;
    EXPECT_EQ(listing.List("EMPTY\\*.txt", ".txt"), 0u);
    EXPECT_EQ(listing.GetCount(), 0u);
    EXPECT_EQ(listing.List("NOSUCH\\*.txt", ".txt"), static_cast<UInt32>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(listing.GetCount(), 0u);
}

}  // namespace
