// The PO export and import: the bundled example through both and back, gettext's verdict on
// the files written, and the marks of a changed text.
#include "translation/PoExport.h"

#include "archive/MissionNames.h"
#include "archive/Version.h"
#include "core/FileAccess.h"
#include "names/KeyDatabase.h"
#include "tests/support/TestSupport.h"
#include "tests/translation/GettextOracle.h"
#include "tests/translation/PoFixtures.h"
#include "translation/PoImport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char* const s_apszExampleTables[] = {"MAIN", "M01", "M02", "SHOP"};

// Compiles the example's folder sFolder (examples/AMERICAN) into pFile, its tables in order.
void compileExample(TevFile* pFile, const std::string& sFolder) {
    OutputCapture output;
    for (const char* pszTable : s_apszExampleTables) {
        const std::string sPath = sFolder + "/" + pszTable + ".txt";
        HANDLE hFile = nullptr;
        ASSERT_EQ(openPathHandle(&hFile, sPath.c_str(), FILE_MODE_READ), 0u) << sPath;
        pFile->readTableSource(hFile, pszTable);
        CloseHandle(hFile);
    }
}

// Exports into sFolder (made here); the console's output.
std::string exportPo(TevFile* pRef, TevFile* pTrans, TevFile* pOld, KeyDatabase* pNames,
                     const std::string& sFolder, UInt32* pnChanged = nullptr) {
    OutputCapture output;
    EXPECT_TRUE(makeFolder(sFolder));
    CPoExport exporter(pRef, "REF.tev", pTrans, "TRANS.tev", pOld, "OLD.tev", pNames);
    exporter.plan();
    EXPECT_TRUE(exporter.write(sFolder.c_str(), "fr"));
    if (pnChanged) {
        *pnChanged = exporter.getChangedCount();
    }
    return output.console();
}

std::string archiveBytes(TevFile* pFile, const std::string& sPath) {
    OutputCapture output;
    EXPECT_TRUE(pFile->writeBinaryData(sPath.c_str(), false));
    return readWholeFile(sPath);
}

}  // namespace

// Exported and imported unchanged, the example gives back its archive byte for byte; every
// file written is one that gettext takes as it stands.
TEST(PoExportTest, ExampleComesBackByteForByte) {
    ScratchDir scratch;
    ASSERT_TRUE(MissionNames::loadNames(TEV_SOURCE_DIR "/examples/missions.txt"));
    TevFile example;
    compileExample(&example, TEV_SOURCE_DIR "/examples/AMERICAN");
    const std::string sFolder = scratch.file("PO");
    UInt32 nChanged = 1;
    const std::string sConsole =
        exportPo(&example, &example, nullptr, example.getKeyDatabase(), sFolder, &nChanged);
    EXPECT_EQ(nChanged, 0u);
    EXPECT_EQ(sConsole, "Writing 'MAIN.po'\nWriting 'M01.po'\nWriting 'M02.po'\n"
                        "Writing 'SHOP.po'\n");
    EXPECT_NE(readWholeFile(sFolder + "/M01.po").find("#. First Flight\nmsgctxt \"M01_BRF\"\n"),
              std::string::npos);

    TevFile imported;
    {
        OutputCapture output;
        for (const char* pszTable : s_apszExampleTables) {
            const std::string sPath = sFolder + "/" + pszTable + ".po";
            EXPECT_TRUE(importPoFile(&imported, sPath.c_str(), pszTable, false, nullptr));
        }
        EXPECT_NE(output.console().find("Table 'M01': 5 translated, 0 fuzzy, 0 untranslated"),
                  std::string::npos)
            << output.console();
    }
    EXPECT_EQ(archiveBytes(&imported, scratch.file("imported.tev")),
              archiveBytes(&example, scratch.file("example.tev")));

    for (const char* pszTable : s_apszExampleTables) {
        const std::string sPath = sFolder + "/" + pszTable + ".po";
        std::string sOut;
        if (hasProgram("msgfmt")) {
            EXPECT_EQ(runCommand("msgfmt --check -o /dev/null '" + sPath + "'", &sOut, true), 0)
                << sOut;
        }
        if (hasProgram("msgcat")) {
            EXPECT_EQ(runCommand("msgcat '" + sPath + "'", &sOut), 0);
            EXPECT_EQ(sOut, readWholeFile(sPath)) << sPath;
        }
    }
}

// Against an older version of the game: a text the game changed is fuzzy with the text it
// had, a key only the translation holds is obsolete, a key the translation lacks is empty
// (named by its number here, where the translation's key list lacks its name).
// The import takes the game's text for the fuzzy entry unless fuzzy entries are to be used.
TEST(PoExportTest, ChangedTextsAreFuzzyWithTheirPreviousText) {
    ScratchDir scratch;
    ASSERT_TRUE(MissionNames::loadNames(TEV_SOURCE_DIR "/examples/missions.txt"));
    auto makeArchive = [](TevFile* pFile, const std::vector<std::pair<const char*, const char*>>&
                                              aValues) {
        const int iTable = pFile->addTable("MAIN");
        pFile->reserveTable(iTable, 8, 256);
        for (const auto& value : aValues) {
            pFile->getKeyDatabase()->addKey(value.first);
            const std::vector<TevChar> aText = archiveText(value.second);
            pFile->appendValue(iTable, hashKeyName(value.first), aText.data(),
                               static_cast<UInt32>(aText.size() - 1), nullptr);
        }
        pFile->sortKeys(iTable);
    };
    TevFile old;
    TevFile ref;
    TevFile trans;
    makeArchive(&old, {{"PLAY", "Play"}, {"QUIT", "Quit game"}});
    makeArchive(&ref, {{"PLAY", "Play"}, {"QUIT", "Quit to desktop"}, {"SAVE", "Save"}});
    makeArchive(&trans, {{"QUIT", "Quitter le jeu"}, {"PLAY", "Jouer"}, {"PAUSED", "En pause"}});
    const std::string sFolder = scratch.file("PO");
    exportPo(&ref, &trans, &old, trans.getKeyDatabase(), sFolder);
    EXPECT_EQ(readWholeFile(sFolder + "/MAIN.po"),
              std::string("msgid \"\"\nmsgstr \"\"\n\"Language: fr\\n\"\n\"MIME-Version: 1.0\\n\"\n"
                          "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                          "\"Content-Transfer-Encoding: 8bit\\n\"\n\"X-Generator: ") +
                  TEV_VERSION_TEXT +
                  "\\n\"\n\n"
                  "#, fuzzy\n#| msgid \"Quit game\"\nmsgctxt \"QUIT\"\n"
                  "msgid \"Quit to desktop\"\nmsgstr \"Quitter le jeu\"\n\n"
                  "msgctxt \"PLAY\"\nmsgid \"Play\"\nmsgstr \"Jouer\"\n\n"
                  "msgctxt \"0x9C0C2895\"\nmsgid \"Save\"\nmsgstr \"\"\n\n"
                  "#~ msgctxt \"PAUSED\"\n#~ msgid \"En pause\"\n#~ msgstr \"En pause\"\n");

    for (bool bUseFuzzy : {false, true}) {
        OutputCapture output;
        TevFile imported;
        ASSERT_TRUE(importPoFile(&imported, (sFolder + "/MAIN.po").c_str(), "MAIN", bUseFuzzy,
                                 nullptr));
        EXPECT_NE(output.console().find("Table 'MAIN': 1 translated, 1 fuzzy, 1 untranslated"),
                  std::string::npos);
        EXPECT_EQ(narrowText(imported.getValue("QUIT")),
                  bUseFuzzy ? "Quitter le jeu" : "Quit to desktop");
        EXPECT_EQ(narrowText(imported.getValue("PLAY")), "Jouer");
        EXPECT_EQ(narrowText(imported.getValue("SAVE")), "Save");
        EXPECT_EQ(imported.getValue("PAUSED"), nullptr);
    }
}
