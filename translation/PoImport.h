#pragma once
// The import of PO files that translators' tools edited: each file becomes one table of an
// archive, each entry one key (named by its msgctxt) with the text that the game is to show.

class TevFile;

// Compiles the PO file pszPath into a new table pszTable of pArchive, entering every key name
// into the archive's key database. The value of a key is its msgstr; an empty msgstr, and that
// of a fuzzy entry unless bUseFuzzy, gives the msgid, so that the game shows a text everywhere,
// as gettext's msgfmt does. Prints a line with the counts of translated, fuzzy and
// untranslated entries. False, with nothing added, when the file could not be read or was
// refused. A table that the archive cannot take (a name too long, a table too many) is left
// out with a warning, as a compiled one is. pGame, unless null, takes the same table with each
// key's msgid, the game's text, so that the translated texts can be checked against it.
bool importPoFile(TevFile* pArchive, const char* pszPath, const char* pszTable, bool bUseFuzzy,
                  TevFile* pGame);
