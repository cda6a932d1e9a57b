#pragma once
// --list: one line per table of an archive in memory (loaded or just compiled), then totals.

class TevFile;

// Prints the tables of pFile: name, keys, characters of text and, when the mission list gives
// the table one, its title; with names in the key database also how many keys it names.
void printTableList(TevFile* pFile);
