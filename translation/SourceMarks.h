#pragma once
// The marks that the update of a translation puts in its sources: comment lines before the
// texts that the game no longer has and before the first of the game's new texts.

// Before the first text that is new in this version and not yet translated.
extern const char* const SOURCE_MARK_NEW;
// Before each text that the game no longer has.
extern const char* const SOURCE_MARK_GONE;
