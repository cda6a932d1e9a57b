// Shared test support: box answers, output capture and scratch folders.
#include "tests/support/TestSupport.h"

#include "core/FileAccess.h"
#include "core/Log.h"
#include "platform/TestHooks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

ReportRecorder* s_pRecorder = nullptr;
OutputCapture* s_pCapture = nullptr;

}  // namespace

ReportRecorder::ReportRecorder(int nAnswer) : _nAnswer(nAnswer), _pPrevious(s_pRecorder) {
    s_pRecorder = this;
    g_PlatformHooks.pfnMessageBox = &ReportRecorder::answer;
}

ReportRecorder::~ReportRecorder() {
    s_pRecorder = _pPrevious;
    if (!s_pRecorder) {
        g_PlatformHooks.pfnMessageBox = &failUnexpectedReport;
    }
}

int ReportRecorder::answer(const char* pszText, const char* pszCaption, unsigned int) {
    s_pRecorder->_aReports.push_back({pszCaption ? pszCaption : "", pszText ? pszText : ""});
    return s_pRecorder->_nAnswer;
}

bool ReportRecorder::saw(const char* psz) const {
    for (const SeenReport& report : _aReports) {
        if (report.sText.find(psz) != std::string::npos) {
            return true;
        }
    }
    return false;
}

OutputCapture::OutputCapture() : _pPrevious(s_pCapture) {
    s_pCapture = this;
    ConsoleLog.SetEcho(&OutputCapture::onConsole);
    g_PlatformHooks.pfnDebugOutput = &OutputCapture::onDebug;
}

OutputCapture::~OutputCapture() {
    s_pCapture = _pPrevious;
    if (!s_pCapture) {
        ConsoleLog.SetEcho(nullptr);
        g_PlatformHooks.pfnDebugOutput = nullptr;
    }
}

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

ScratchDir::ScratchDir() : ScratchDir(nullptr) {}

ScratchDir::ScratchDir(const char* pszBase) {
    const char* pszTmp = getenv("TMPDIR");
    if (!pszBase || access(pszBase, W_OK) != 0) {
        pszBase = pszTmp && *pszTmp ? pszTmp : "/tmp";
    }
    std::string sTemplate = std::string(pszBase) + "/tevtest.XXXXXX";
    std::vector<char> aName(sTemplate.begin(), sTemplate.end());
    aName.push_back('\0');
    if (mkdtemp(aName.data())) {
        _sPath = aName.data();
    }
}

ScratchDir::~ScratchDir() {
    if (!_sPath.empty()) {
        const std::string sCommand = "rm -rf '" + _sPath + "'";
        if (system(sCommand.c_str()) != 0) {
            fprintf(stderr, "could not remove %s\n", _sPath.c_str());
        }
    }
}

ScratchWorkDir::ScratchWorkDir() {
    char szOldDir[4096];
    if (getcwd(szOldDir, sizeof(szOldDir))) {
        _sOldDir = szOldDir;
    }
    if (path().empty() || chdir(path().c_str()) != 0) {
        ADD_FAILURE() << "cannot enter the scratch folder " << path();
    }
}

ScratchWorkDir::~ScratchWorkDir() {
    g_PlatformHooks.pfnFault = nullptr;
    setCurrentDir("");
    if (_sOldDir.empty() || chdir(_sOldDir.c_str()) != 0) {
        ADD_FAILURE() << "cannot go back to " << _sOldDir;
    }
}

std::string readWholeFile(const std::string& sPath) {
    std::ifstream file(sPath, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void writeWholeFile(const std::string& sPath, const std::string& sContent) {
    std::ofstream file(sPath, std::ios::binary | std::ios::trunc);
    file << sContent;
}

bool fileExists(const std::string& sPath) {
    struct stat info;
    return stat(sPath.c_str(), &info) == 0;
}
