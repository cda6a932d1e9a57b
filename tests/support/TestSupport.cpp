// Shared test support: box answers, output capture and scratch folders.
#include "tests/support/TestSupport.h"

#include "core/FileAccess.h"
#include "core/Log.h"
#include "platform/TestHooks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace {

// The innermost live recorder. Recorders stack through _pPrevious, so answer() always writes to
// the one built last, and nested recorders must end in the reverse order of their construction.
ReportRecorder* s_pRecorder = nullptr;
OutputCapture* s_pCapture = nullptr;

}  // namespace

// Pushes this recorder onto the stack and sends every report box to answer(). The hook it replaces
// is not kept: the destructor puts failUnexpectedReport back once the stack is empty.
ReportRecorder::ReportRecorder(int nAnswer) : _nAnswer(nAnswer), _pPrevious(s_pRecorder) {
    s_pRecorder = this;
    g_PlatformHooks.pfnMessageBox = &ReportRecorder::answer;
}

// While an outer recorder still lives, the hook stays on answer(), which now serves that outer
// one.
ReportRecorder::~ReportRecorder() {
    s_pRecorder = _pPrevious;
    if (!s_pRecorder) {
        g_PlatformHooks.pfnMessageBox = &failUnexpectedReport;
    }
}

// Static, because the hook is a plain function pointer; it reaches the recorder only through
// s_pRecorder. A null caption or text is kept as an empty string.
int ReportRecorder::answer(const char* pszText, const char* pszCaption, unsigned int) {
    s_pRecorder->_aReports.push_back({pszCaption ? pszCaption : "", pszText ? pszText : ""});
    return s_pRecorder->_nAnswer;
}

// Searches only the text of each report, not its caption, and stops at the first match.
bool ReportRecorder::saw(const char* psz) const {
    for (const SeenReport& report : _aReports) {
        if (report.sText.find(psz) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The same stacking as ReportRecorder, so a nested capture takes all output while it lives and the
// outer one sees none of it.
OutputCapture::OutputCapture() : _pPrevious(s_pCapture) {
    s_pCapture = this;
    ConsoleLog.SetEcho(&OutputCapture::onConsole);
    g_PlatformHooks.pfnDebugOutput = &OutputCapture::onDebug;
}

// Console echo and debugger output are unhooked only when the last capture ends.
OutputCapture::~OutputCapture() {
    s_pCapture = _pPrevious;
    if (!s_pCapture) {
        ConsoleLog.SetEcho(nullptr);
        g_PlatformHooks.pfnDebugOutput = nullptr;
    }
}

// Empties what was caught so far; the hooks stay in place.
void OutputCapture::clear() {
    _sConsole.clear();
    _sDebug.clear();
}

void OutputCapture::onConsole(const char* pszText) {
    s_pCapture->_sConsole += pszText;
}

void OutputCapture::onDebug(const char* pszText) {
    s_pCapture->_sDebug += pszText;
}

namespace {

// A new folder of a random name under base that no one else has made (create_directory is
// false for an existing one), as mkdtemp does, in the same way on Linux and Windows; empty
// when base cannot take one.
std::string makeScratchFolder(const std::filesystem::path& base) {
    // The random source is seeded once per call, so tries within a call draw different names from
    // 0 to 999999999.
    std::random_device device;
    std::mt19937 random(device());
    std::error_code error;
    for (int nTry = 0; nTry < 100; ++nTry) {
        const std::filesystem::path candidate =
            base / ("tevtest." + std::to_string(random() % 1000000000u));
        // A name that already exists gives false with no error, so the loop tries another name;
        // any real error stops at once with an empty result.
        if (std::filesystem::create_directory(candidate, error)) {
            return candidate.generic_string();
        }
        if (error) {
            return "";
        }
    }
    // All 100 names were taken.
    return "";
}

}  // namespace

ScratchDir::ScratchDir() : ScratchDir(nullptr) {}

// Falls back to the temporary folder when pszBase is null or no folder can be made there. If both
// fail, _sPath stays empty and path() is empty.
ScratchDir::ScratchDir(const char* pszBase) {
    if (pszBase) {
        _sPath = makeScratchFolder(pszBase);
    }
    std::error_code error;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    if (_sPath.empty() && !error) {
        _sPath = makeScratchFolder(temp);
    }
}

ScratchDir::~ScratchDir() {
    std::error_code error;
    // remove_all reports failure as uintmax_t(-1). That only prints to stderr and does not fail
    // the test.
    if (!_sPath.empty() &&
        std::filesystem::remove_all(_sPath, error) == static_cast<uintmax_t>(-1)) {
        fprintf(stderr, "could not remove %s\n", _sPath.c_str());
    }
}

// The base class has already made the folder, so path() is set here. A failure to enter it is not
// fatal, and the test goes on in the old folder.
ScratchWorkDir::ScratchWorkDir() {
    std::error_code error;
    _sOldDir = std::filesystem::current_path(error).string();
    if (path().empty() || (std::filesystem::current_path(path(), error), error)) {
        ADD_FAILURE() << "cannot enter the scratch folder " << path();
    }
}

// Leaves the scratch folder before the base destructor runs, so remove_all is not asked to delete
// the process's working folder.
ScratchWorkDir::~ScratchWorkDir() {
    g_PlatformHooks.pfnFault = nullptr;
    setCurrentDir("");
    std::error_code error;
    if (_sOldDir.empty() || (std::filesystem::current_path(_sOldDir, error), error)) {
        ADD_FAILURE() << "cannot go back to " << _sOldDir;
    }
}

namespace {

class InOrderMatcher : public ::testing::MatcherInterface<const std::string&> {
public:
    explicit InOrderMatcher(std::vector<std::string> aParts) : _aParts(std::move(aParts)) {}

    bool MatchAndExplain(const std::string& sText,
                         ::testing::MatchResultListener* pListener) const override {
        // Each search starts past the end of the previous match, so parts never overlap. For "ab"
        // then "b" on "ab", the second search starts at offset 2 and fails.
        size_t iFrom = 0;
        for (const std::string& sPart : _aParts) {
            const size_t iFound = sText.find(sPart, iFrom);
            if (iFound == std::string::npos) {
                *pListener << "lacks \"" << sPart << "\" after offset " << iFrom;
                return false;
            }
            iFrom = iFound + sPart.size();
        }
        return true;
    }

    void DescribeTo(std::ostream* pStream) const override {
        *pStream << "holds in this order:";
        for (const std::string& sPart : _aParts) {
            *pStream << " \"" << sPart << "\"";
        }
    }

private:
    std::vector<std::string> _aParts;
};

}  // namespace

::testing::Matcher<const std::string&> holdsInOrder(std::vector<std::string> aParts) {
    // MakeMatcher takes ownership of the new matcher.
    return ::testing::MakeMatcher(new InOrderMatcher(std::move(aParts)));
}

// Binary mode keeps line ends byte for byte. A file that cannot be opened gives an empty string.
std::string readWholeFile(const std::string& sPath) {
    std::ifstream file(sPath, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Any old content is truncated away. If the file cannot be opened, nothing is written and nothing
// is reported.
void writeWholeFile(const std::string& sPath, const std::string& sContent) {
    std::ofstream file(sPath, std::ios::binary | std::ios::trunc);
    file << sContent;
}

// An error while checking counts as absent.
bool fileExists(const std::string& sPath) {
    std::error_code error;
    return std::filesystem::exists(sPath, error);
}

// Only the last folder of sPath is made; parents must exist.
bool makeFolder(const std::string& sPath) {
    std::error_code error;
    return std::filesystem::create_directory(sPath, error);
}
