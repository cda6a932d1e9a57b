#pragma once
// The tool's exit status: 0 the job was done, 1 an input could not be read or an output not
// written (or, under --check, any warning); a report's Cancel ends the run with 3 by itself.

const int EXIT_JOB_DONE = 0;
const int EXIT_JOB_FAILED = 1;
