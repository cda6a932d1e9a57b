// The texts of the marks, as the source writer puts them on lines of their own.
#include "translation/SourceMarks.h"

const char* const SOURCE_MARK_NEW = "{ New in this version: not yet translated }\r\n";
const char* const SOURCE_MARK_GONE = "{ No longer in the game }\r\n";
