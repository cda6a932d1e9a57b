// The test runners' main: the memory manager runs around the tests as it does around the
// tool's work, and a report that no test expected fails the test that raised it.
#include "tests/support/TestSupport.h"

#include "core/memory/MemoryMgr.h"
#include "platform/TestHooks.h"
#include "platform/Win32.h"

#include <gtest/gtest.h>

int failUnexpectedReport(const char* pszText, const char* pszCaption, unsigned int) {
    ADD_FAILURE() << "unexpected report " << (pszCaption ? pszCaption : "") << ":\n"
                  << (pszText ? pszText : "");
    return IDTRYAGAIN;
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    g_PlatformHooks.pfnMessageBox = &failUnexpectedReport;
    CMemoryMgr::Init();
    const int nResult = RUN_ALL_TESTS();
    CMemoryMgr::Shutdown();
    return nResult;
}
