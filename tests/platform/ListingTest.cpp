// Folder listings: wildcard matching, the order of the entries, folder flags and the error
// codes of FindFirstFileA and FindNextFileA.
#include "platform/Win32.h"

#include "tests/platform/PlatformTestSupport.h"

#include <string>
#include <vector>

namespace {

using platformtest::MakeFile;
using platformtest::MakeFolder;

class ListingTest : public platformtest::ScratchTest {
protected:
    // Every entry that the pattern lists, in the order given; folders end with '/'. An empty
    // list when FindFirstFileA fails, with its error in *pnError.
    static std::vector<std::string> List(const char* pszPattern, DWORD* pnError = nullptr) {
        std::vector<std::string> aNames;
        WIN32_FIND_DATAA data;
        HANDLE hFind = FindFirstFileA(pszPattern, &data);
        // The error is read at once, before any later call can overwrite the last error.
        if (pnError != nullptr) {
            *pnError = hFind == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
        }
        if (hFind == INVALID_HANDLE_VALUE) {
            return aNames;
        }
        // A do-while loop is used because FindFirstFileA has already filled data with the first
        // entry. FindNextFileA returns false once the entries run out.
        do {
            const bool bFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            aNames.push_back(std::string(data.cFileName) + (bFolder ? "/" : ""));
        } while (FindNextFileA(hFind, &data));
        // The end of a listing must be signalled by ERROR_NO_MORE_FILES and not by some other
        // failure.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(hFind));
        return aNames;
    }
};

using Names = std::vector<std::string>;

// The upper-cased keys are A.TXT, A.TXT, B.TXT, MAIN.TXT, Z.TXT and _X.TXT. In ASCII '_' (0x5F)
// sorts after 'Z' (0x5A), so _x.txt comes last. The tie between the two A.TXT keys is broken by
// the original bytes, and 'A' (0x41) comes before 'a' (0x61).
TEST_F(ListingTest, EntriesComeSortedByUpperCasedName) {
    MakeFolder("american");
    for (const char* pszName : {"b.txt", "A.txt", "Z.txt", "main.TXT", "_x.txt", "a.txt"}) {
        MakeFile(std::string("american/") + pszName, "");
    }
    // '_' sorts after the letters once they are upper-cased; a.txt and A.txt by their bytes.
    EXPECT_EQ(List("american\\*.txt"),
              (Names{"A.txt", "a.txt", "b.txt", "main.TXT", "Z.txt", "_x.txt"}));
}

// "Sub.txt" is a folder despite its name, so it is flagged as one. "." and ".." are not listed. By
// upper-cased name, FILE.TXT sorts before SUB.TXT.
TEST_F(ListingTest, FoldersAreFlaggedAndDotEntriesLeftOut) {
    MakeFolder("top/Sub.txt");
    MakeFile("top/file.txt", "12345");
    EXPECT_EQ(List("top/*"), (Names{"file.txt", "Sub.txt/"}));

    WIN32_FIND_DATAA data;
    // A pattern with no wildcard finds the one file whose name matches with case ignored. It
    // reports the name as stored, the normal attribute, the size split into high and low parts,
    // and a write time.
    HANDLE hFind = FindFirstFileA("top\\FILE.TXT", &data);
    ASSERT_NE(hFind, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "file.txt");
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    // A FILETIME counts 100-nanosecond steps since 1601, so any real write time has a non-zero
    // high word.
    EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
    EXPECT_FALSE(FindNextFileA(hFind, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(hFind));
}

struct WildcardCase {
    const char* pszPattern;  // the last name of the pattern
    Names aExpected;         // what it lists, in order
};

// Each pattern is matched against the whole name with case ignored: '*' matches any run of
// characters, including none, and '?' matches exactly one. "*.*" needs a dot, so "noext" is left
// out. "**x*t" needs an x followed later by a final t, so "b.txt.bak" is left out. "?" matches no
// name, since none is one character long.
TEST_F(ListingTest, WildcardsMatchWithCaseIgnored) {
    MakeFolder("w");
    for (const char* pszName : {"a.txt", "ab.TXT", "abc.txt", "b.txt.bak", "noext", "x.t"}) {
        MakeFile(std::string("w/") + pszName, "");
    }
    const WildcardCase aCases[] = {
        {"*", {"a.txt", "ab.TXT", "abc.txt", "b.txt.bak", "noext", "x.t"}},
        {"*.txt", {"a.txt", "ab.TXT", "abc.txt"}},
        {"*.TXT", {"a.txt", "ab.TXT", "abc.txt"}},
        {"?.txt", {"a.txt"}},
        {"a?*.txt", {"ab.TXT", "abc.txt"}},
        {"A??.txt", {"abc.txt"}},
        {"*t*", {"a.txt", "ab.TXT", "abc.txt", "b.txt.bak", "noext", "x.t"}},
        {"*.*", {"a.txt", "ab.TXT", "abc.txt", "b.txt.bak", "x.t"}},
        {"**x*t", {"a.txt", "ab.TXT", "abc.txt", "noext", "x.t"}},
        {"NOEXT", {"noext"}},
        {"*.bak", {"b.txt.bak"}},
        {"?", {}},
        {"*.tx", {}},
    };
    for (const WildcardCase& test : aCases) {
        SCOPED_TRACE(test.pszPattern);
        // The folder is written as "W" with a backslash and must resolve to "w".
        EXPECT_EQ(List(("W\\" + std::string(test.pszPattern)).c_str()), test.aExpected);
    }
}

// A pattern with no folder part lists the working folder, and two.log is left out by the pattern.
TEST_F(ListingTest, PatternWithoutFolderListsTheWorkingFolder) {
    MakeFile("one.txt", "");
    MakeFile("two.log", "");
    EXPECT_EQ(List("*.txt"), (Names{"one.txt"}));
}

// An empty folder, or a folder with no match, gives ERROR_FILE_NOT_FOUND, as does a trailing
// backslash with no last name. A missing folder, or a file used as a folder, gives
// ERROR_PATH_NOT_FOUND. A wildcard in the folder part gives ERROR_INVALID_NAME. A null pattern
// gives ERROR_INVALID_PARAMETER.
TEST_F(ListingTest, FailuresGiveTheirCode) {
    MakeFolder("empty");
    MakeFolder("some");
    MakeFile("some/a.txt", "");
    struct ErrorCase {
        const char* pszPattern;  // asked for
        DWORD nError;            // GetLastError of the failed FindFirstFileA
    };
    const ErrorCase aCases[] = {
        {"empty\\*.txt", ERROR_FILE_NOT_FOUND},
        {"some\\*.doc", ERROR_FILE_NOT_FOUND},
        {"missing\\*.txt", ERROR_PATH_NOT_FOUND},
        {"some\\a.txt\\*", ERROR_PATH_NOT_FOUND},
        {"so*\\a.txt", ERROR_INVALID_NAME},
        {"some\\", ERROR_FILE_NOT_FOUND},
        {"", ERROR_PATH_NOT_FOUND},
        {nullptr, ERROR_INVALID_PARAMETER},
    };
    for (const ErrorCase& test : aCases) {
        SCOPED_TRACE(test.pszPattern == nullptr ? "(null)" : test.pszPattern);
        // Starts at ERROR_SUCCESS. List overwrites it with the error whenever FindFirstFileA
        // fails.
        DWORD nError = ERROR_SUCCESS;
        EXPECT_TRUE(List(test.pszPattern, &nError).empty());
        EXPECT_EQ(nError, test.nError);
    }
}

// Each folder in the path is matched with case ignored, not just the last one.
TEST_F(ListingTest, FolderPartIsResolvedWithCaseIgnored) {
    MakeFolder("american/Tables");
    MakeFile("american/Tables/one.txt", "");
    EXPECT_EQ(List("AMERICAN\\tables\\*.TXT"), (Names{"one.txt"}));
}

// Two listings of the same pattern keep separate positions: moving the first on to "b.txt" leaves
// the second at "a.txt". Once closed, a handle is refused by both FindNextFileA and FindClose.
TEST_F(ListingTest, ListingsAreIndependentAndHandlesChecked) {
    MakeFile("a.txt", "");
    MakeFile("b.txt", "");
    WIN32_FIND_DATAA first;
    WIN32_FIND_DATAA second;
    HANDLE hFirst = FindFirstFileA("*.txt", &first);
    HANDLE hSecond = FindFirstFileA("*.txt", &second);
    ASSERT_NE(hFirst, INVALID_HANDLE_VALUE);
    ASSERT_NE(hSecond, INVALID_HANDLE_VALUE);
    EXPECT_NE(hFirst, hSecond);
    EXPECT_TRUE(FindNextFileA(hFirst, &first));
    EXPECT_STREQ(first.cFileName, "b.txt");
    EXPECT_STREQ(second.cFileName, "a.txt");
    EXPECT_TRUE(FindClose(hFirst));
    EXPECT_TRUE(FindClose(hSecond));

    // hFirst is already closed here.
    EXPECT_FALSE(FindNextFileA(hFirst, &first));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(FindClose(hFirst));
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
