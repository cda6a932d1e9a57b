#pragma once
// What the tool says when a command line runs no job: the usage text, the version, and the
// refusals of a command line it cannot run.

#include "app/CommandLine.h"

// Prints the answer to a verdict other than PARSE_RUN and gives the run's exit status.
int answerWithoutJob(ParseVerdict eVerdict, const CommandLine& line);
