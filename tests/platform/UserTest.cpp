// GetUserNameA: the effective user's account name, with the Windows size rules.
#include "platform/Win32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace {

TEST(UserTest, GivesTheAccountNameAndItsSize) {
    const struct passwd* pAccount = getpwuid(geteuid());
    // getpwuid gives null when the effective user has no account record, leaving no name to
    // compare against.
    if (pAccount == nullptr) {
        GTEST_SKIP() << "this user has no account record";
    }
    const std::string sExpected = pAccount->pw_name;
    char szName[256];
    DWORD nSize = sizeof(szName);
    ASSERT_TRUE(GetUserNameA(szName, &nSize));
    EXPECT_EQ(szName, sExpected);
    // On success nSize counts the terminating null too, so a name "root" gives 5.
    EXPECT_EQ(nSize, sExpected.size() + 1);

    // Exactly enough room; then one byte short.
    nSize = static_cast<DWORD>(sExpected.size() + 1);
    EXPECT_TRUE(GetUserNameA(szName, &nSize));
    EXPECT_EQ(szName, sExpected);
    char szShort[256];
    memset(szShort, 'x', sizeof(szShort));
    // The name's length leaves no room for its null: the call must fail, report the full size, and
    // leave the buffer untouched.
    nSize = static_cast<DWORD>(sExpected.size());
    EXPECT_FALSE(GetUserNameA(szShort, &nSize));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(nSize, sExpected.size() + 1);
    EXPECT_EQ(szShort[0], 'x');

    // A null buffer with zero size still reports the size needed.
    nSize = 0;
    EXPECT_FALSE(GetUserNameA(nullptr, &nSize));
    EXPECT_EQ(nSize, sExpected.size() + 1);
    EXPECT_FALSE(GetUserNameA(szName, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
