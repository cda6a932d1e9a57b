#pragma once
// A translation against the reference archive of a game version: the keys of each table that
// both hold, those only the reference holds (not yet translated) and those only the
// translation holds (gone from the game); and the update that brings the translation in step.

#include "archive/TevFile.h"

class KeyDatabase;

// The tables of two archives paired by name: the same name first, then the same name without
// letter case (said in a warning, as the tool matches tables elsewhere, unless bSay is false
// because another step of the run says it); each table pairs at most once. The partner's id,
// or -1 for a table that only one archive holds.
struct TablePairs {
    int _aRefToTrans[TEV_MAX_TABLES];
    int _aTransToRef[TEV_MAX_TABLES];
};
void pairTables(const TevFile* pRef, const char* pszRef, const TevFile* pTrans,
                const char* pszTrans, TablePairs* pPairs, bool bSay = true);

// Prints table by table what the archives hold in common and apart, with each missing and
// each extra key by the name pNames gives it, then the totals. With the game's old version
// pOld (--since, named pszOld; null for none) also the keys of both whose text the game
// changed since. True when the translation holds exactly the reference's keys in every table
// and none of them changed.
bool compareArchives(const TevFile* pRef, const char* pszRef, const TevFile* pTrans,
                     const char* pszTrans, KeyDatabase* pNames, const TevFile* pOld = nullptr,
                     const char* pszOld = nullptr);

// Whether the archives have a key in common in a table of the same name: an old version of
// the game that has none is no earlier version of the new one.
bool sharesKeys(const TevFile* pOld, const TevFile* pNew);

// Fills the empty archive pUpdate with the translation's tables, each followed by the texts
// of the reference that it lacks, then the tables that only the reference holds; the texts
// that are new and those that the game no longer has are marked for the source writer.
void buildUpdate(TevFile* pUpdate, const TevFile* pRef, const char* pszRef, const TevFile* pTrans,
                 const char* pszTrans);
